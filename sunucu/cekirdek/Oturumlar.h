#pragma once
// The open WebSocket sessions, and the messages that go to all of them.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cekirdek/CekirdekKilidi.h"
#include "cekirdek/Client.h"

namespace talvik {

class Odalar;

// A room list and the sessions it goes to, taken under the core's lock and sent after it is
// released: encoding it and writing it to every session hold up no other change. Its number
// keeps a session from getting an older list after a newer one.
class ListeYayini {
 public:
  ListeYayini(msg liste, std::uint64_t sira, std::vector<std::shared_ptr<Client>> alicilar)
      : liste_(std::move(liste)), sira_(sira), alicilar_(std::move(alicilar)) {}
  // Without the core's lock.
  void gonder() const;

 private:
  msg liste_;
  std::uint64_t sira_;
  std::vector<std::shared_ptr<Client>> alicilar_;
};

// Every function but the constructor expects the core's lock held.
class Oturumlar {
 public:
  explicit Oturumlar(CekirdekKilidi& mu) : mu_(mu) {}

  void ekleLocked(std::shared_ptr<Client> c);
  void cikarLocked(const std::shared_ptr<Client>& c);
  std::shared_ptr<Client> bulLocked(std::string_view id) const;

  // The room list as it is now, for every session (broadcastLocked) or for one just greeted.
  [[nodiscard]] ListeYayini broadcastLocked(const Odalar& odalar);
  [[nodiscard]] ListeYayini listeLocked(const Odalar& odalar, std::shared_ptr<Client> tek);
  // Each encodes the message once for all its sessions.
  void herkeseLocked(const msg& m) const;
  void yoneticilereLocked(const msg& m) const;

 private:
  CekirdekKilidi& mu_;
  std::set<std::shared_ptr<Client>> oturumlar_;
  std::uint64_t listeSirasi_ = 0;  // the number of the latest room list taken
};

}  // namespace talvik
