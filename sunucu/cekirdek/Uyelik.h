#pragma once
// Entering and leaving rooms.
#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cekirdek/BellekIadesi.h"
#include "cekirdek/CekirdekKilidi.h"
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
// Seats of one room that one sender (an address, or an IPv6 /64: UzakAdres::gonderenAnahtari) may
// hold: a household fits, and the sessions of a few addresses cannot fill a room. This computer is
// its user's own and is not counted.
inline constexpr std::size_t kGonderenKoltukPayi = kOdaKisiSiniri / 4;
// A member whose voice connection is not up this long after its join goes back to the lobby: one
// that never answers its offer, or whose connection never comes up, would hold its seat for good.
// A browser answers at once and connects in a few seconds.
inline constexpr auto kBaglanmaSuresi = std::chrono::seconds(20);

// Every function takes the core's lock itself. The only code that starts and ends a session's
// membership (UyelikKaydi).
class Uyelik {
 public:
  // `arkaPlan` runs the checks of new members' connections, which must be up within `baglanmaSuresi`.
  Uyelik(CekirdekKilidi& mu, Odalar& odalar, Oturumlar& oturumlar, Medya& medya, BellekIadesi& bellek,
         boost::asio::any_io_executor arkaPlan, std::chrono::seconds baglanmaSuresi)
      : mu_(mu),
        odalar_(odalar),
        oturumlar_(oturumlar),
        medya_(medya),
        bellek_(bellek),
        arkaPlan_(std::move(arkaPlan)),
        baglanmaSuresi_(baglanmaSuresi) {}

  // How long the join `m` waits before it is handled: joins to rooms with a password take turns
  // once their sender has guessed wrong a few times. `erken`: the wait may end now (see
  // SifreDenemeleri::siraAl).
  SifreDenemeleri::Sira sifreSirasi(const Client& c, const msg& m, std::function<void()> erken);
  // `okundu`: when the message was read, for the time to the first offer.
  void join(const std::shared_ptr<Client>& c, const msg& m, std::chrono::steady_clock::time_point okundu);
  void leave(const std::shared_ptr<Client>& c);
  // Leaves only while c's peer connection is `only` (when given): a stale report changes nothing.
  // With a reason, the session is told why ("left").
  void leaveIf(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& only,
               const std::string& reason);

 private:
  // The join itself, once the session is in no room; the room list to send after the lock, or
  // none when the join was refused.
  std::optional<ListeYayini> katilLocked(const std::shared_ptr<Client>& c, const msg& m,
                                         std::chrono::steady_clock::time_point okundu);
  // The members of `oda` from c's sender, when it is counted at all.
  std::optional<std::size_t> gonderenKoltuklariLocked(const Client& c, const Room& oda) const;
  // Takes c back to the lobby if pc is still its connection and not up after baglanmaSuresi_.
  void baglanmayiDenetle(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc);

  CekirdekKilidi& mu_;
  Odalar& odalar_;
  Oturumlar& oturumlar_;
  Medya& medya_;
  BellekIadesi& bellek_;
  const boost::asio::any_io_executor arkaPlan_;
  const std::chrono::seconds baglanmaSuresi_;
  std::int64_t sira_ = 0;  // guarded by mu_: the order members joined in
  SifreDenemeleri sifreler_;
};

}  // namespace talvik
