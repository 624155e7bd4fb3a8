#include "cekirdek/Oturumlar.h"

#include "cekirdek/Odalar.h"

namespace talvik {
namespace {

WsBaglanti::Cerceve kodla(const msg& m) { return std::make_shared<const std::string>(mesajKodla(m)); }

}  // namespace

std::shared_ptr<Client> Oturumlar::bulLocked(std::string_view id) const {
  for (const auto& c : oturumlar_) {
    if (c->id == id) return c;
  }
  return nullptr;
}

void Oturumlar::listeyiYayinlaLocked(const Odalar& odalar) const {
  const auto cerceve = kodla(odalar.durumLocked());
  for (const auto& c : oturumlar_) c->sendState(cerceve);
}

void Oturumlar::herkeseLocked(const msg& m) const {
  const auto cerceve = kodla(m);
  for (const auto& c : oturumlar_) c->sendFrame(cerceve);
}

void Oturumlar::yoneticilereLocked(const msg& m) const {
  const auto cerceve = kodla(m);
  for (const auto& c : oturumlar_) {
    if (c->yerel) c->sendFrame(cerceve);
  }
}

}  // namespace talvik
