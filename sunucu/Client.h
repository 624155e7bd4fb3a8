#pragma once
// One WebSocket session.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdayKuyrugu.h"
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
  std::shared_ptr<AdayKuyrugu> adaylar;  // pc's candidates until its first offer is out
  // The forwarded tracks that pc was last brought in line with; none before its first offer.
  // A member whose wanted tracks equal these needs no trip to the media thread.
  std::optional<std::vector<std::shared_ptr<rtc::LocalStaticRtpTrack>>> gonderilen;
  bool muted = false;
  bool pending = false;
  const bool yerel;  // administrator session, decided once at connection time
  std::int64_t sira = 0;

  Client(std::string id, std::shared_ptr<WsBaglanti> ws, bool yerel);

  // The only way to write to the session; callable from any thread, with or without Server::mu.
  void send(const msg& m) const;
};

}  // namespace talvik
