#include "ag/AgIzleyici.h"

#include <thread>

#include "ag/Adres.h"
#include "gunluk/Log.h"

namespace talvik {

namespace {
constexpr auto kKontrolSuresi = std::chrono::seconds(10);
}

void agIzle(Ag& ag, AgOlaylari& olaylar, std::chrono::seconds aralik) {
  std::string sonAgLog;
  std::string sonIP;  // the public address last taken
  for (;;) {
    const AgDurum d = ag.Kontrol(Baglam::sure(kKontrolSuresi));
    const std::string ip = DisIP(d);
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
