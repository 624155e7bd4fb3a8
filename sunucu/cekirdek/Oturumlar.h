#pragma once
// The open WebSocket sessions, and the messages that go to all of them.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "cekirdek/Client.h"

namespace talvik {

class Odalar;

// Every function expects the core's lock held.
class Oturumlar {
 public:
  void ekleLocked(std::shared_ptr<Client> c) { oturumlar_.insert(std::move(c)); }
  void cikarLocked(const std::shared_ptr<Client>& c) { oturumlar_.erase(c); }
  std::shared_ptr<Client> bulLocked(std::string_view id) const;

  // The room list as it is now, to every session.
  void listeyiYayinlaLocked(const Odalar& odalar) const;
  // Each encodes the message once for all its sessions.
  void herkeseLocked(const msg& m) const;
  void yoneticilereLocked(const msg& m) const;

 private:
  std::set<std::shared_ptr<Client>> oturumlar_;
};

}  // namespace talvik
