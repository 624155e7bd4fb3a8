#pragma once
// One WebSocket session.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "cekirdek/UyelikKaydi.h"
#include "mesaj/Mesaj.h"
#include "http/WsBaglanti.h"
#include "rtc/base/Clock.h"
#include "rtc/base/TokenBucket.h"

namespace talvik {

// Room lists to one session: the changes people make one by one each get their own list at
// once; beyond this many in quick succession (a burst of joins) lists are merged, the newest
// one going out every kListeAraligi, which nobody notices. A burst of n joins then costs each
// session a few lists instead of n.
inline constexpr std::int64_t kListeKovasi = 10;
inline constexpr std::int64_t kSaniyedeListe = 2;
inline constexpr auto kListeAraligi = std::chrono::milliseconds(250);

struct Client : std::enable_shared_from_this<Client> {
  const std::string id;
  const std::shared_ptr<WsBaglanti> ws;  // its outgoing queue holds the write lock (wmu)
  UyelikKaydi uyelik;                    // guarded by the core's lock
  const bool yerel;  // administrator session, decided once at connection time
  int yanlisSifre = 0;  // wrong room passwords so far

  Client(std::string id, std::shared_ptr<WsBaglanti> ws, bool yerel, boost::asio::any_io_executor yurutucu);

  // The only ways to write to the session; callable from any thread, with or without the core's lock.
  void send(const msg& m);
  void sendFrame(WsBaglanti::Cerceve cerceve);
  // A room list ("state" frame) taken under the core's lock as number `sira` (they rise with each
  // list taken); merged with later ones in a burst (above). Lists are sent after the lock is
  // released, so one that comes after a newer one is dropped. Any other message first sends a
  // held list, so the order of messages is kept.
  void sendState(WsBaglanti::Cerceve cerceve, std::uint64_t sira);

 private:
  void tutulaniGonderLocked();

  std::mutex lmu_;  // guards the held list; taken after the core's lock, before wmu
  WsBaglanti::Cerceve tutulan_;
  std::uint64_t sonListe_ = 0;  // the number of the newest list sent or held
  rtc::TokenBucket listeHizi_{kSaniyedeListe, kListeKovasi};
  bool saatKurulu_ = false;
  boost::asio::steady_timer saat_;
};

}  // namespace talvik
