#pragma once
// One WebSocket session.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cekirdek/AdayKuyrugu.h"
#include "mesaj/Mesaj.h"
#include "http/WsBaglanti.h"
#include "rtc/PeerConnection.h"
#include "rtc/base/Clock.h"
#include "rtc/base/TokenBucket.h"

namespace talvik {

struct Room;

// Room lists to one session: the changes people make one by one each get their own list at
// once; beyond this many in quick succession (a burst of joins) lists are merged, the newest
// one going out every kListeAraligi, which nobody notices. A burst of n joins then costs each
// session a few lists instead of n.
inline constexpr std::int64_t kListeKovasi = 10;
inline constexpr std::int64_t kSaniyedeListe = 2;
inline constexpr auto kListeAraligi = std::chrono::milliseconds(250);

struct Client : std::enable_shared_from_this<Client> {
  const std::string id;
  std::string name;
  const std::shared_ptr<WsBaglanti> ws;  // its outgoing queue holds the write lock (wmu)
  // Guarded by the core's lock:
  std::shared_ptr<Room> room;                // set together with pc by a join, cleared by a leave
  std::shared_ptr<rtc::PeerConnection> pc;
  std::shared_ptr<AdayKuyrugu> adaylar;  // pc's candidates until its first offer is out
  // The forwarded tracks that pc was last brought in line with; none before its first offer.
  // A member whose wanted tracks equal these needs no trip to the media thread.
  std::optional<std::vector<std::shared_ptr<rtc::LocalStaticRtpTrack>>> gonderilen;
  bool muted = false;
  bool pending = false;  // an offer of pc is outstanding; changes wait for its answer
  std::chrono::steady_clock::time_point katilmaIstegi;  // when its latest "join" was read
  const bool yerel;  // administrator session, decided once at connection time
  std::int64_t sira = 0;
  int yanlisSifre = 0;  // wrong room passwords so far

  Client(std::string id, std::shared_ptr<WsBaglanti> ws, bool yerel, boost::asio::any_io_executor yurutucu);

  // The only ways to write to the session; callable from any thread, with or without the core's lock.
  void send(const msg& m);
  void sendFrame(WsBaglanti::Cerceve cerceve);
  // A room list ("state" frame); merged with later ones in a burst (above). Any other message
  // first sends a held list, so the order of messages is kept.
  void sendState(WsBaglanti::Cerceve cerceve);

 private:
  void tutulaniGonderLocked();

  std::mutex lmu_;  // guards the held list; taken after the core's lock, before wmu
  WsBaglanti::Cerceve tutulan_;
  rtc::TokenBucket listeHizi_{kSaniyedeListe, kListeKovasi};
  bool saatKurulu_ = false;
  boost::asio::steady_timer saat_;
};

}  // namespace talvik
