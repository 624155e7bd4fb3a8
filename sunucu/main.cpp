// talvik-sunucu: start-up and the ways the program ends.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <variant>
#include <vector>

#include "gunluk/Olumcul.h"
#include "acme/GuvenilirSertifika.h"
#include "ag/Ag.h"
#include "ag/AgIzleyici.h"
#include "ag/RouterClient.h"
#include "ag/Uyandirici.h"
#include "ag/YerelIPler.h"
#include "ayar/CalismaKlasoru.h"
#include "ayar/Secenekler.h"
#include "cekirdek/BellekIadesi.h"
#include "cekirdek/Server.h"
#include "gunluk/Log.h"
#include "http/TlsBaglamlari.h"
#include "platform/AdresDegisimi.h"
#include "platform/Platform.h"
#include "platform/Soket.h"
#include "sertifika/SunucuSertifikasi.h"
#include "temel/Surum.h"

using namespace talvik;

namespace {

constexpr int kKontrolIsParcacigi = 4;

// The tests' build shortens the network check's interval (the program's is 20 minutes) and gives
// members a long time to connect their voice: its tests' sessions never do, and on a busy machine
// a test's steps can take longer than a browser needs.
#ifndef TALVIK_AG_ARALIGI_SN
#define TALVIK_AG_ARALIGI_SN 1200
#endif
constexpr std::chrono::seconds kAgAraligi(TALVIK_AG_ARALIGI_SN);
#ifdef TALVIK_BAGLANMA_SN
constexpr std::chrono::seconds kBaglanma(TALVIK_BAGLANMA_SN);
#else
constexpr std::chrono::seconds kBaglanma = kBaglanmaSuresi;
#endif
constexpr auto kModemAramaSuresi = std::chrono::seconds(10);
// How often left-out log lines are looked at: a flood that stops has its count written within a
// minute and this, not only when a later line comes.
constexpr auto kLogRaporAraligi = std::chrono::seconds(10);

void logRaporSaati(const std::shared_ptr<boost::asio::steady_timer>& saat) {
  saat->expires_after(kLogRaporAraligi);
  saat->async_wait([saat](boost::system::error_code ec) {
    if (ec) return;
    logRaporlariniYaz();
    logRaporSaati(saat);
  });
}

[[noreturn]] void kapat(Ag& ag) {
  logYaz("Sunucu kapatılıyor");
  ag.PortKapat();
  logBosalt();
  std::_Exit(0);
}

// Removes the mappings of the configured port from the router without starting the server.
int portKapatModu(int port) {
  auto bulunan = modemBul(Baglam::sure(kModemAramaSuresi));
  if (!bulunan) {
    logYaz("%s", bulunan.hata().mesaj.c_str());
    return 1;
  }
  auto ag = yeniAg(port, "", true);
  ag->modemiKullan(bulunan->router, bulunan->yerelIP);
  ag->PortKapat();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> argumanlar = komutSatiri(argc, argv);
  std::vector<char*> isaretler;
  for (auto& a : argumanlar) isaretler.push_back(a.data());
  auto okunan = secenekleriOku(static_cast<int>(isaretler.size()), isaretler.data(), std::cerr);
  if (const int* cikis = std::get_if<int>(&okunan)) return *cikis;
  const Secenekler sec = std::get<Secenekler>(okunan);
  if (sec.surum) {
    std::cout << "talvik-sunucu " TALVIK_SURUM "\n";
    return 0;
  }

  surecHazirla(sec.konsol);
  if (const auto klasor = calismaKlasorunuAyarla(sec.ayar); !klasor) olumcul("%s", klasor.hata().mesaj.c_str());
  logDosyasiAc("talvik.log");

  auto ayar = ayarYukle(sec.ayar);
  if (!ayar) olumcul("%s", ayar.hata().mesaj.c_str());

  if (sec.portKapat) return portKapatModu(ayar->Port);

  const int port = ayar->Port;
  const std::string panelAdresi = "http://localhost:" + std::to_string(port);

  auto dinleyici = tcpDinle(port);
  if (!dinleyici) {
    logYaz("Port %d kullanımda (sunucu zaten açık olabilir): %s", port, dinleyici.hata().mesaj.c_str());
    tarayiciAc(panelAdresi);
    return 0;
  }

  const auto sertifika = sunucuSertifikasi(sec.ayar);
  auto ag = yeniAg(port, ayar->DisAdres, ayar->UPnP.value_or(true) && !sec.upnpKapali);
  auto tlsler = std::make_shared<TlsBaglamlari>(sertifika.get());
  auto guvenilir = std::make_shared<GuvenilirSertifika>(
      ayar->GuvenilirSertifika, sec.ayar, ag,
      GuvenilirSertifika::Eylemler{.koy =
                                       [tlsler](const SertifikaZinciri& z) {
                                         const auto s = tlsler->guvenilirKoy(z.zincirPem, z.anahtarPem);
                                         if (!s) logYaz("Güvenilir sertifika: %s", s.hata().mesaj.c_str());
                                         return static_cast<bool>(s);
                                       },
                                   .kaldir = [tlsler] { tlsler->guvenilirKaldir(); }});
  tlsler->alpnSinamasiAyarla([w = std::weak_ptr<GuvenilirSertifika>(guvenilir)](std::string_view ad) -> std::optional<SinamaPem> {
    const auto g = w.lock();
    auto s = g ? g->alpnSinamasi(ad) : std::nullopt;
    if (!s) return std::nullopt;
    return SinamaPem{std::move(s->sertifikaPem), std::move(s->anahtarPem)};
  });
  auto kurulum = kur(*ayar, sec.ayar, ag, sertifika ? sertifika->sha256Fingerprint() : std::string(), guvenilir, kBaglanma);
  if (!kurulum) {
    olumcul("Sunucu başlatılamadı: %s\n\nPort %d başka bir program tarafından kullanılıyor olabilir.",
            kurulum.hata().mesaj.c_str(), port);
  }
  auto server = kurulum->server;
  guvenilir->baslat([w = std::weak_ptr<Server>(server)] {
    if (auto s = w.lock()) s->yonetimDegisti();
  });

  logYaz("Bu bilgisayardan: http://localhost:%d", port);
  yerelAdresleriYaz(port, yerelIPler());

  boost::asio::io_context io;
  auto degisim = std::make_shared<Uyandirici>();
  // Without notices the monitor still sees a change at its next check.
  auto adresDegisimi = adresDegisimiIzle(io.get_executor(), [degisim] { degisim->uyandir(); });
  if (!adresDegisimi) logYaz("Ağ değişiklikleri izlenemiyor: %s", adresDegisimi.hata().mesaj.c_str());
  std::thread([ag, server, degisim] { agIzle(*ag, *server, kAgAraligi, *degisim); }).detach();
  kapanisIstekleriniBekle([ag] { kapat(*ag); });

  // Ended connections (unfinished TLS handshakes above all) give their memory back.
  BellekIadesi bellek(io.get_executor());
  httpSunucuBaslat(io, std::move(*dinleyici), kurulum->yonlendirici, tlsler, tanimlayiciSiniriniYukselt(),
                   [&bellek] { bellek.planla(); }, [](const std::string& neden) {
    olumcul("Sunucu beklenmedik şekilde durdu: %s", neden.c_str());
  });
  logRaporSaati(std::make_shared<boost::asio::steady_timer>(io));
  std::vector<std::thread> isciler;
  for (int i = 0; i < kKontrolIsParcacigi; ++i) isciler.emplace_back([&io] { io.run(); });

  if (!sec.arkaplan) tarayiciAc(panelAdresi);
  if (sec.konsol) sonsuzaKadarBekle();
  tepsiCalistir(server->ad(), panelAdresi, [ag] { kapat(*ag); });
  logBosalt();
  std::_Exit(0);
}
