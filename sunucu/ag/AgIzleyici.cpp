#include "ag/AgIzleyici.h"

#include <algorithm>

#include "ag/Adres.h"
#include "ag/YerelIPler.h"
#include "gunluk/Log.h"

namespace talvik {

namespace {
constexpr auto kKontrolSuresi = std::chrono::seconds(10);
// The public address's name lookup has a limit of its own: a check that used up its 10 s must
// not make the lookup fail and take the public address away from the engine.
constexpr auto kAdCozmeSuresi = std::chrono::seconds(10);

// The addresses that home-network members use change with them: the log tells the new ones.
void adresleriIzle(Ag& ag, std::vector<std::string>& sonAdresler) {
  auto adresler = yerelIPler();
  if (adresler == sonAdresler) return;
  sonAdresler = std::move(adresler);
  ag.modemiUnut();
  if (sonAdresler.empty()) {
    logYaz("Bu bilgisayarın ağ adresleri değişti: ağ bağlantısı yok, yalnızca bu bilgisayardan bağlanılabilir");
    return;
  }
  logYaz("Bu bilgisayarın ağ adresleri değişti");
  yerelAdresleriYaz(ag.port(), sonAdresler);
}
}  // namespace

void sonrakiKontroluBekle(Uyandirici& degisim, Uyandirici::Saat::time_point bitis, const KontrolAraligi& a) {
  if (!degisim.bekle(bitis + a.aralik)) return;
  const auto son = std::max(Uyandirici::Saat::now() + a.yatisma, bitis + a.enAzAra);
  while (degisim.bekle(son)) {
  }
}

void agIzle(Ag& ag, AgOlaylari& olaylar, std::chrono::seconds aralik, Uyandirici& degisim) {
  // Once: the manual address does not change while the server runs.
  if (const auto uyari = elleAdresUyarisi(ag.elleAdr())) logSatiri(*uyari);
  std::string sonAgLog;
  std::string sonIP;  // the public address last taken
  auto sonAdresler = yerelIPler();  // as logged at start
  for (;;) {
    adresleriIzle(ag, sonAdresler);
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
    sonrakiKontroluBekle(degisim, Uyandirici::Saat::now(), KontrolAraligi{aralik});
  }
}

}  // namespace talvik
