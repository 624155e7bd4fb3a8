#include "ag/AgIzleyici.h"

#include <thread>

#include "ag/Adres.h"
#include "gunluk/Log.h"

namespace talvik {

namespace {
constexpr auto kKontrolSuresi = std::chrono::seconds(10);
// The public address's name lookup has a limit of its own: a check that used up its 10 s must
// not make the lookup fail and take the public address away from the engine.
constexpr auto kAdCozmeSuresi = std::chrono::seconds(10);
}  // namespace

void agIzle(Ag& ag, AgOlaylari& olaylar, std::chrono::seconds aralik) {
  // Once: the manual address does not change while the server runs.
  if (const auto uyari = elleAdresUyarisi(ag.elleAdr)) logSatiri(*uyari);
  std::string sonAgLog;
  std::string sonIP;  // the public address last taken
  for (;;) {
    const AgDurum d = ag.Kontrol(Baglam::sure(kKontrolSuresi));
    const std::string ip = DisIP(d, Baglam::sure(kAdCozmeSuresi));
    if (ip != sonIP) {
      if (const auto alindi = olaylar.disAdresDegisti(ip)) {
        sonIP = ip;
      } else {
        logYaz("ses motoru güncellenemedi: %s", alindi.hata().mesaj.c_str());
      }
    }
    olaylar.agDurumu(d);
    agLog(d, sonAgLog);
    std::this_thread::sleep_for(aralik);
  }
}

}  // namespace talvik
