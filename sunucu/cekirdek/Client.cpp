/*
 * Sends one session's messages in order: room lists go out at once while tokens last, then only
 * the newest is kept until the timer fires or another message pushes it out first.
 */
#include "cekirdek/Client.h"

namespace talvik {

Client::Client(std::string id, std::shared_ptr<WsBaglanti> ws, bool yerel, boost::asio::any_io_executor yurutucu)
    : id(std::move(id)), ws(std::move(ws)), yerel(yerel), saat_(std::move(yurutucu)) {}

void Client::send(const msg& m) { sendFrame(std::make_shared<const std::string>(mesajKodla(m))); }

void Client::sendFrame(WsBaglanti::Cerceve cerceve) {
  std::lock_guard kilit(lmu_);
  tutulaniGonderLocked();
  ws->gonder(std::move(cerceve));
}

void Client::sendState(WsBaglanti::Cerceve cerceve, std::uint64_t sira) {
  std::lock_guard kilit(lmu_);
  if (sira <= sonListe_) return;
  sonListe_ = sira;
  // No token is taken while the timer runs, so a list arriving then replaces the held one even if
  // the bucket has refilled.
  if (!saatKurulu_ && listeHizi_.take(rtc::steadyMicros())) {
    ws->listeGonder(std::move(cerceve));
    return;
  }
  tutulan_ = std::move(cerceve);
  if (saatKurulu_) return;
  saatKurulu_ = true;
  saat_.expires_after(kListeAraligi);
  // A weak pointer, so that a waiting timer does not keep an ended session alive.
  saat_.async_wait([zayif = weak_from_this()](const boost::system::error_code&) {
    const auto c = zayif.lock();
    if (!c) return;
    std::lock_guard kilit(c->lmu_);
    c->saatKurulu_ = false;
    c->tutulaniGonderLocked();
  });
}

void Client::tutulaniGonderLocked() {
  if (tutulan_) ws->listeGonder(std::move(tutulan_));
  tutulan_ = nullptr;
}

}  // namespace talvik
