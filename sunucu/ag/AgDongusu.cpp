// The network monitor: a check at once, then one every interval; every session hears the result
// and joins after a change of public address use an engine that announces it.
#include <thread>

#include "Server.h"
#include "ag/Adres.h"
#include "gunluk/Log.h"

namespace talvik {

namespace {
constexpr auto kKontrolSuresi = std::chrono::seconds(10);
}

void Server::agDongusu(std::chrono::seconds aralik) {
  std::string sonAgLog;
  std::string sonIP;  // the public address the current engine was built for
  for (;;) {
    const AgDurum d = ag->Kontrol(Baglam::sure(kKontrolSuresi));
    const std::string ip = DisIP(d);
    if (ip != sonIP) {
      if (auto motor = yeniAPI(ip)) {
        {
          std::lock_guard kilit(mu);
          api = *motor;
        }
        sonIP = ip;
      } else {
        logYaz("ses motoru güncellenemedi: %s", motor.hata().mesaj.c_str());
      }
    }
    msg m;
    m.Type = "ag";
    m.Ag = d;
    {
      std::lock_guard kilit(mu);
      for (const auto& c : clients) c->send(m);
    }
    agLog(d, sonAgLog);
    std::this_thread::sleep_for(aralik);
  }
}

}  // namespace talvik
