#pragma once
// One open room and its members.
#include <map>
#include <memory>
#include <string>

namespace talvik {

struct Client;

struct Room {
  std::string ID;        // compared byte for byte
  std::string Name;
  std::string Password;  // empty: open to everybody
  std::map<std::string, std::shared_ptr<Client>> peers;  // guarded by Server::mu
};

std::shared_ptr<Room> yeniOda(std::string id, std::string ad, std::string sifre);

}  // namespace talvik
