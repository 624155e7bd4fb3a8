#pragma once
// The network state behind the status that "hello" and "ag" carry.
#include <memory>
#include <mutex>
#include <string>

#include "Mesaj.h"

namespace talvik {

struct Ag {
  std::mutex mu;  // guards durum; never held together with Server::mu
  const int port;
  const std::string elleAdr;
  bool upnpKapa;  // set before the monitor starts, read only afterwards
  const std::string stunSrv;
  AgDurum durum;

  Ag(int port, std::string elleAdr, bool upnpKapa);
  AgDurum Durum();
};

std::shared_ptr<Ag> yeniAg(int port, std::string elleAdr, bool upnp);

}  // namespace talvik
