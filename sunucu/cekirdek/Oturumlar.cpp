/*
 * Keeps the set of sessions and encodes each message once, so that all its receivers share one
 * frame. Room lists are captured under the core's lock as a ListeYayini and sent later by gonder,
 * while other messages are written directly under the lock.
 */
#include "cekirdek/Oturumlar.h"

#include "cekirdek/Odalar.h"

namespace talvik {
namespace {

WsBaglanti::Cerceve kodla(const msg& m) { return std::make_shared<const std::string>(mesajKodla(m)); }

}  // namespace

void ListeYayini::gonder() const {
  const auto cerceve = kodla(liste_);
  for (const auto& c : alicilar_) c->sendState(cerceve, sira_);
}

void Oturumlar::ekleLocked(std::shared_ptr<Client> c) {
  KILIT_TUTULU(mu_);
  oturumlar_.insert(std::move(c));
}

void Oturumlar::cikarLocked(const std::shared_ptr<Client>& c) {
  KILIT_TUTULU(mu_);
  oturumlar_.erase(c);
}

std::shared_ptr<Client> Oturumlar::bulLocked(std::string_view id) const {
  for (const auto& c : oturumlar_) {
    if (c->id == id) return c;
  }
  return nullptr;
}

ListeYayini Oturumlar::broadcastLocked(const Odalar& odalar) {
  KILIT_TUTULU(mu_);
  // List and number are taken under the same lock, so a higher number means a later state. The
  // copied pointers keep the receivers alive until the list is sent, even if they are removed
  // meanwhile.
  return ListeYayini(odalar.stateLocked(), ++listeSirasi_,
                     std::vector<std::shared_ptr<Client>>(oturumlar_.begin(), oturumlar_.end()));
}

ListeYayini Oturumlar::listeLocked(const Odalar& odalar, std::shared_ptr<Client> tek) {
  KILIT_TUTULU(mu_);
  return ListeYayini(odalar.stateLocked(), ++listeSirasi_, {std::move(tek)});
}

void Oturumlar::herkeseLocked(const msg& m) const {
  KILIT_TUTULU(mu_);
  const auto cerceve = kodla(m);
  for (const auto& c : oturumlar_) c->sendFrame(cerceve);
}

void Oturumlar::yoneticilereLocked(const msg& m) const {
  KILIT_TUTULU(mu_);
  const auto cerceve = kodla(m);
  for (const auto& c : oturumlar_) {
    if (c->yerel) c->sendFrame(cerceve);
  }
}

}  // namespace talvik
