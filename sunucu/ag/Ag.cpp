#include "ag/Ag.h"

namespace talvik {

namespace {
constexpr const char* kStunSunucusu = "stun.l.google.com:19302";
}

Ag::Ag(int port, std::string elleAdr, bool upnpKapa)
    : port(port), elleAdr(std::move(elleAdr)), upnpKapa(upnpKapa), stunSrv(kStunSunucusu) {
  durum.Port = port;
  durum.UPnP = "bekliyor";
  durum.Detay = "Ağ kontrol ediliyor…";
}

AgDurum Ag::Durum() {
  std::lock_guard kilit(mu);
  return durum;
}

std::shared_ptr<Ag> yeniAg(int port, std::string elleAdr, bool upnp) {
  return std::make_shared<Ag>(port, std::move(elleAdr), !upnp);
}

}  // namespace talvik
