#include "cekirdek/Oturumlar.h"

#include "cekirdek/Odalar.h"

namespace talvik {

std::shared_ptr<Client> Oturumlar::bulLocked(std::string_view id) const {
  for (const auto& c : oturumlar_) {
    if (c->id == id) return c;
  }
  return nullptr;
}

void Oturumlar::listeyiYayinlaLocked(const Odalar& odalar) const {
  const std::string cerceve = mesajKodla(odalar.durumLocked());
  for (const auto& c : oturumlar_) c->sendState(cerceve);
}

void Oturumlar::herkeseLocked(const std::string& cerceve) const {
  for (const auto& c : oturumlar_) c->sendFrame(cerceve);
}

void Oturumlar::yoneticilereLocked(const std::string& cerceve) const {
  for (const auto& c : oturumlar_) {
    if (c->yerel) c->sendFrame(cerceve);
  }
}

}  // namespace talvik
