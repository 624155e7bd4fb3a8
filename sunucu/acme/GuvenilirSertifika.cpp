/*
 * A single background thread repeats one step that compares the switch, the current public address
 * and the certificate it holds, then installs, removes or orders one and returns when it next has
 * work. Other threads flip the switch, read a copy of the status or look up challenge answers. The
 * switch and the status are shared under the mutex; the certificate, the failure count and the
 * issue history belong to the thread and need no lock. The listener must be stored before the
 * thread starts, and the destructor stops and joins the thread.
 */
#include "acme/GuvenilirSertifika.h"

#include <algorithm>
#include <filesystem>

#include "acme/AcmeIstemci.h"
#include "acme/IpSiparisi.h"
#include "acme/SertifikaAdresi.h"
#include "gunluk/Log.h"

namespace talvik {
namespace {

using namespace std::chrono_literals;

// How often a waiting step looks at the network status again (an address change needs no more).
constexpr auto kYoklama = 5s;
constexpr auto kEnUzunBekleme = std::chrono::hours(6);
constexpr auto kUPnPSuresi = 10s;
// Authorities allow a handful of certificates for one set of names a week.
constexpr std::size_t kHaftalikSertifika = 5;
constexpr auto kHafta = std::chrono::hours(24 * 7);

// A bare file name gives an empty string, since it has no parent path.
std::string klasorOf(const std::string& ayarYolu) {
  return std::filesystem::path(ayarYolu).parent_path().string();
}

std::uint16_t disPort(SinamaTuru tur) { return tur == SinamaTuru::Http01 ? 80 : 443; }

// The user gets one of these short sentences; the detailed message goes to the log. Bozuk leaves
// the switch for the general sentence at the end.
std::string hataNedeni(const AcmeHata& h, SinamaTuru tur) {
  switch (h.tur) {
    case AcmeHataTuru::Ag: return "Sertifika makamına ulaşılamadı.";
    case AcmeHataTuru::Sinama:
      return "Sertifika makamı bu adrese " + std::to_string(disPort(tur)) + " portundan ulaşamadı.";
    case AcmeHataTuru::Reddedildi: return "Sertifika makamı isteği reddetti.";
    case AcmeHataTuru::Bozuk: break;
  }
  return "Sertifika alınamadı.";
}

}  // namespace

GuvenilirSertifika::GuvenilirSertifika(GuvenilirSertifikaAyar ayar, const std::string& ayarYolu, std::shared_ptr<Ag> ag,
                                       Eylemler eylemler)
    : ayar_(std::move(ayar)), dosyalar_(klasorOf(ayarYolu)), ag_(std::move(ag)), eylemler_(std::move(eylemler)) {
  durum_.acik = ayar_.Acik;
}

// The flag is set under the mutex so that the thread cannot miss it between testing its wait
// condition and falling asleep. The join waits for a running step to finish, an order in progress
// included. If baslat was not called there is nothing to join.
GuvenilirSertifika::~GuvenilirSertifika() {
  {
    std::lock_guard kilit(mu_);
    dur_ = true;
  }
  uyandir_.notify_all();
  if (is_.joinable()) is_.join();
}

// Call this once: assigning over a running std::thread ends the program. The listener is stored
// before the thread exists, so the thread can read it without the lock.
void GuvenilirSertifika::baslat(std::function<void()> degisti) {
  degisti_ = std::move(degisti);
  is_ = std::thread([this] { calis(); });
}

void GuvenilirSertifika::acKapa(bool acik) {
  {
    std::lock_guard kilit(mu_);
    ayar_.Acik = acik;
    durum_.acik = acik;
  }
  uyandir_.notify_all();
}

GuvenilirDurum GuvenilirSertifika::durum() const {
  std::lock_guard kilit(mu_);
  return durum_;
}

// `degistir` runs under the lock, so it must not call durum(), which takes the same non-recursive
// mutex. The listener is called after the lock is released and may do so. A change that leaves the
// status equal to the old one is not reported.
void GuvenilirSertifika::durumYaz(std::function<void(GuvenilirDurum&)> degistir) {
  {
    std::lock_guard kilit(mu_);
    const GuvenilirDurum once = durum_;
    degistir(durum_);
    if (durum_ == once) return;
  }
  if (degisti_) degisti_();
}

void GuvenilirSertifika::calis() {
  mevcut_ = dosyalar_.sertifika();
  verilenler_ = dosyalar_.verilenler();
  std::unique_lock kilit(mu_);
  while (!dur_) {
    kilit.unlock();
    const auto sonraki = adim();
    kilit.lock();
    // Switching on or off wakes the wait at once.
    const bool acikti = ayar_.Acik;
    // The step's own due time is cut to five seconds from now, so even with a renewal days away
    // the next step still notices a changed address.
    uyandir_.wait_until(kilit, std::min(sonraki, Saat::now() + kYoklama),
                        [&] { return dur_ || ayar_.Acik != acikti; });
  }
}

// The order matters: first take away what no longer fits, then put a stored certificate in place,
// and order a new one when neither a valid certificate nor a waiting time stands in the way.
GuvenilirSertifika::Saat::time_point GuvenilirSertifika::adim() {
  const auto simdi = Saat::now();
  bool acik;
  {
    std::lock_guard kilit(mu_);
    acik = ayar_.Acik;
  }
  // An expired certificate, or none wanted, is taken away.
  if (yerinde_ && (!acik || !mevcut_ || mevcut_->bitis <= simdi)) {
    eylemler_.kaldir();
    yerinde_ = false;
    durumYaz([](GuvenilirDurum& d) { d.adres.clear(); });
  }
  if (!acik) {
    durumYaz([](GuvenilirDurum& d) { d = GuvenilirDurum{}; });
    // Switching off forgets past failures, so the next switch-on starts again from the shortest
    // wait.
    basarisizlik_ = 0;
    return Saat::time_point::max();
  }

  const auto ip = sertifikaAdresi(ag_->Durum(), ayar_.Port80ElleYonlendirildi || ayar_.Port443ElleYonlendirildi);
  // A certificate for another address is of no use to friends who come by this one.
  if (mevcut_ && ip && mevcut_->ip != *ip && yerinde_) {
    eylemler_.kaldir();
    yerinde_ = false;
  }
  // An unknown address does not block this: after a restart the stored certificate is used while
  // the network check is still running.
  if (mevcut_ && !yerinde_ && mevcut_->bitis > simdi && (!ip || mevcut_->ip == *ip)) {
    yerinde_ = eylemler_.koy(*mevcut_);
    if (yerinde_) {
      logYaz("Güvenilir sertifika kullanılıyor: %s", mevcut_->ip.c_str());
      durumYaz([this](GuvenilirDurum& d) {
        d.adres = mevcut_->ip;
        d.bitis = mevcut_->bitis;
      });
    }
  }
  if (!ip) {
    durumYaz([&](GuvenilirDurum& d) { d.neden = ip.hata().neden; });
    return simdi + kYoklama;
  }
  // Beyond this line either nothing is in place or a renewal is due. In a renewal the old
  // certificate stays in use while the new one is ordered.
  if (yerinde_ && simdi < mevcut_->yenilemeZamani()) return mevcut_->yenilemeZamani();
  // The epoch means no wait is planned, and the test is then false.
  if (const auto bekle = durum().sonrakiDeneme; simdi < bekle) return bekle;
  if (haftalikSinirda(*ip)) return simdi + kYoklama;

  const auto tur = sinamaTuruSec();
  // A failed choice has already set the next attempt through basarisiz().
  if (!tur) return durum().sonrakiDeneme;
  logYaz("Güvenilir sertifika isteniyor: %s (%s, %s)", ip->c_str(), ayar_.Dizin.c_str(),
         *tur == SinamaTuru::Http01 ? "http-01" : "tls-alpn-01");
  const auto basla = std::chrono::steady_clock::now();
  auto z = siparisVer(*ip, *tur);
  if (!z) {
    logYaz("Güvenilir sertifika alınamadı: %s", z.hata().mesaj.c_str());
    basarisiz(hataNedeni(z.hata(), *tur));
    return durum().sonrakiDeneme;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - basla);
  // A failed save is logged and no more: the new certificate is still used from memory, but a
  // restart will not find it.
  if (auto s = dosyalar_.sertifikaYaz(*z); !s) logYaz("Güvenilir sertifika kaydedilemedi: %s", s.hata().mesaj.c_str());
  // Appending keeps the list oldest first, which haftalikSinirda() relies on.
  verilenler_[*ip].push_back(simdi);
  if (auto s = dosyalar_.verilenlerYaz(verilenler_); !s) logYaz("Güvenilir sertifika: %s", s.hata().mesaj.c_str());
  basarisizlik_ = 0;
  mevcut_ = std::move(*z);
  yerinde_ = eylemler_.koy(*mevcut_);
  logYaz("Güvenilir sertifika alındı: %s, seri %s, %lld ms", mevcut_->ip.c_str(), mevcut_->seriNo.c_str(),
         static_cast<long long>(ms.count()));
  durumYaz([this](GuvenilirDurum& d) {
    d.adres = yerinde_ ? mevcut_->ip : std::string();
    d.bitis = mevcut_->bitis;
    d.neden = yerinde_ ? std::string() : "Sertifika yüklenemedi.";
    d.sonrakiDeneme = {};
  });
  return mevcut_->yenilemeZamani();
}

// Hand-forwarded ports are taken at their word, 80 before 443. Otherwise the router is asked for
// 80 and then 443, with a fresh ten seconds for each. If both fail, it counts as a failed attempt
// and the wait grows.
std::optional<SinamaTuru> GuvenilirSertifika::sinamaTuruSec() {
  if (ayar_.Port80ElleYonlendirildi) return SinamaTuru::Http01;
  if (ayar_.Port443ElleYonlendirildi) return SinamaTuru::TlsAlpn01;
  for (const auto tur : {SinamaTuru::Http01, SinamaTuru::TlsAlpn01}) {
    auto p = ag_->disTcpPortuAc(Baglam::sure(kUPnPSuresi), disPort(tur));
    if (p) return tur;
    logYaz("Güvenilir sertifika: modemde %d portu açılamadı: %s", static_cast<int>(disPort(tur)), p.hata().mesaj.c_str());
  }
  basarisiz("Modemde 80 ve 443 portları bu bilgisayara açılamadı.");
  return std::nullopt;
}

AcmeSonuc<SertifikaZinciri> GuvenilirSertifika::siparisVer(const std::string& ip, SinamaTuru tur) {
  auto anahtar = dosyalar_.hesapAnahtari();
  if (!anahtar) return anahtar.hata();
  // The client takes over the account key. The account is opened before the order because
  // ipSertifikasiAl() needs it, and `sinamalar_` is where sinama() and alpnSinamasi() find the
  // answers while that call blocks.
  AcmeIstemci istemci(ayar_.Dizin, ayar_.EkKok, std::move(*anahtar));
  if (auto h = istemci.hesapAc(ayar_.Eposta); !h) return h.hata();
  return ipSertifikasiAl(istemci, ip, tur, sinamalar_);
}

// With a first wait of 60 s the waits are 60, 120, 240 s and so on; the tenth failure in a row
// would give 60 * 512 = 30720 s and is cut to 21600 s. Limiting the shift to 20 keeps the product
// from overflowing.
void GuvenilirSertifika::basarisiz(const std::string& neden) {
  // 1, 2, 4 ... times the first wait: a handful of failures an hour at most.
  const auto bekleme = std::min<Saat::duration>(std::chrono::seconds(ayar_.IlkBeklemeSn) * (1LL << std::min(basarisizlik_, 20)),
                                                 kEnUzunBekleme);
  ++basarisizlik_;
  const auto sonraki = Saat::now() + bekleme;
  durumYaz([&](GuvenilirDurum& d) {
    d.neden = neden;
    d.sonrakiDeneme = sonraki;
  });
}

bool GuvenilirSertifika::haftalikSinirda(const std::string& ip) {
  const auto simdi = Saat::now();
  // Entries a week old or more are dropped for all addresses, and an address with none left is
  // erased. The loop can stop at the first recent entry because the lists are oldest first.
  for (auto it = verilenler_.begin(); it != verilenler_.end();) {
    auto& liste = it->second;
    while (!liste.empty() && liste.front() + kHafta <= simdi) liste.pop_front();
    it = liste.empty() ? verilenler_.erase(it) : std::next(it);
  }
  const auto& liste = verilenler_[ip];
  if (liste.size() < kHaftalikSertifika) return false;
  // With five certificates issued in the last week, the next attempt is due when the oldest of
  // them turns seven days old.
  const auto sonraki = liste.front() + kHafta;
  durumYaz([&](GuvenilirDurum& d) {
    d.neden = "Bu adres için bu hafta yeterince sertifika alındı.";
    d.sonrakiDeneme = sonraki;
  });
  return true;
}

}  // namespace talvik
