#pragma once
// Entering and leaving rooms.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "cekirdek/BellekIadesi.h"
#include "cekirdek/Client.h"
#include "cekirdek/Medya.h"
#include "cekirdek/Odalar.h"
#include "cekirdek/Oturumlar.h"
#include "cekirdek/SifreDenemeleri.h"
#include "mesaj/Mesaj.h"
#include "rtc/PeerConnection.h"

namespace talvik {

// Members of one room. Each member's answer describes every other member's stream (about half a
// kilobyte each in a browser's answer), so far beyond this an answer would no longer fit the
// message limit and the whole room would lose its connections; forwarding also grows with the
// square of the members, and so does every join's cost.
inline constexpr std::size_t kOdaKisiSiniri = 80;

// Every function takes the core's lock itself.
class Uyelik {
 public:
  Uyelik(std::mutex& mu, Odalar& odalar, Oturumlar& oturumlar, Medya& medya, BellekIadesi& bellek)
      : mu_(mu), odalar_(odalar), oturumlar_(oturumlar), medya_(medya), bellek_(bellek) {}

  // How long the join `m` waits before it is handled: joins to rooms with a password take turns
  // once their sender has guessed wrong a few times.
  SifreDenemeleri::Sira sifreSirasi(const Client& c, const msg& m);
  // `okundu`: when the message was read, for the time to the first offer.
  void join(const std::shared_ptr<Client>& c, const msg& m, std::chrono::steady_clock::time_point okundu);
  void leave(const std::shared_ptr<Client>& c);
  // Leaves only while c's peer connection is `only` (when given): a stale report changes nothing.
  // With a reason, the session is told why ("left").
  void leaveIf(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& only,
               const std::string& reason);

 private:
  std::mutex& mu_;
  Odalar& odalar_;
  Oturumlar& oturumlar_;
  Medya& medya_;
  BellekIadesi& bellek_;
  std::int64_t sira_ = 0;  // guarded by mu_: the order members joined in
  SifreDenemeleri sifreler_;
};

}  // namespace talvik
