#pragma once
// One WebSocket session.
#include <cstdint>
#include <memory>
#include <string>

#include "Mesaj.h"
#include "http/WsBaglanti.h"
#include "rtc/PeerConnection.h"

namespace talvik {

struct Room;

struct Client {
  const std::string id;
  std::string name;
  const std::shared_ptr<WsBaglanti> ws;  // its outgoing queue holds the write lock (wmu)
  // Guarded by Server::mu:
  std::shared_ptr<Room> room;                // set together with pc by a join, cleared by a leave
  std::shared_ptr<rtc::PeerConnection> pc;
  bool muted = false;
  bool pending = false;
  const bool yerel;  // administrator session, decided once at connection time
  std::int64_t sira = 0;

  Client(std::string id, std::shared_ptr<WsBaglanti> ws, bool yerel);

  // The only way to write to the session; callable from any thread, with or without Server::mu.
  void send(const msg& m) const;
};

}  // namespace talvik
