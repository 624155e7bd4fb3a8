#include "http/BaglantiSiniri.h"

#include <algorithm>

#include "gunluk/Log.h"
#include "http/UzakAdres.h"

namespace talvik {

namespace ip = boost::asio::ip;

namespace {
// Refusals come in floods; one line a minute tells the host without filling the log.
constexpr auto kRetLogAraligi = std::chrono::minutes(1);
// Connections from one sender: a household behind one router opens a few per tab (the page, its
// files, the WebSocket); far more is somebody holding the server's descriptors.
constexpr int kGonderenBasina = 64;
// Once this share of the total is open, a sender that already holds kKalabalikSiniri gets no
// more: the rest is kept for senders that hold few, so that a flood spread over many addresses
// cannot shut a LAN user out.
constexpr int kKalabalikPayi = 2;  // one half
constexpr int kKalabalikSiniri = 8;
// The same for an IPv6 sender's /56 (one household's few /64s) and /48 (one site's), as that many
// senders.
constexpr int kKalabalikOlcegi56 = 4;
constexpr int kKalabalikOlcegi48 = 16;
// Places before this computer's last ones kept for the LAN.
constexpr int kLanAyrilan = 64;
// This computer (the panel, the desktop client, local tools) may hold at most this share of the
// total, so that a local program cannot use every descriptor...
constexpr int kYerelPayi = 2;  // one half
// ...and the last places are kept for it alone: enough for the panel's tab and a desktop client.
constexpr int kYerelAyrilan = 32;
const std::string kYerelAnahtar = "yerel";

// Private and link-local peers: the LAN the server is in (the provider's shared 100.64/10 is not).
bool lanMi(const ip::address& a) {
  if (a.is_v4()) {
    const auto b = a.to_v4().to_bytes();
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
  }
  const auto b = a.to_v6().to_bytes();
  return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}
}  // namespace

BaglantiSiniri::Kim BaglantiSiniri::kim(const ip::address& adres) {
  const auto a = yalinAdres(adres);
  // This computer is one sender, whatever loopback address it uses.
  if (a.is_loopback()) return {{kYerelAnahtar}, true, false};
  Kim k{{gonderenAnahtari(a)}, false, lanMi(a)};
  if (a.is_v6()) {
    k.anahtarlar.push_back(blokAnahtari(a, 56));
    k.anahtarlar.push_back(blokAnahtari(a, 48));
  }
  return k;
}

BaglantiSiniri::BaglantiSiniri(int toplam)
    : toplam_(toplam),
      yerelPayi_(toplam / kYerelPayi),
      yerelAyrilan_(std::min(kYerelAyrilan, toplam / 4)),
      lanAyrilan_(std::min(kLanAyrilan, toplam / 8)) {}

BaglantiSiniri::Bilet::Bilet(std::shared_ptr<BaglantiSiniri> sinir, std::vector<std::string> anahtarlar)
    : sinir_(std::move(sinir)), anahtarlar_(std::move(anahtarlar)) {}

BaglantiSiniri::Bilet::~Bilet() {
  if (!sinir_) return;
  std::lock_guard kilit(sinir_->mu_);
  // An idle connection whose place was given away was already let go.
  if (bostaNo_ != 0 && sinir_->bostalar_.erase(bostaNo_) == 0) return;
  sinir_->birakLocked(anahtarlar_);
}

void BaglantiSiniri::Bilet::bosta(std::function<void()> kapat) {
  std::lock_guard kilit(sinir_->mu_);
  bostaNo_ = ++sinir_->sonBosta_;
  sinir_->bostalar_.emplace(bostaNo_, Bosta{anahtarlar_, std::move(kapat)});
}

bool BaglantiSiniri::Bilet::mesgul() {
  std::lock_guard kilit(sinir_->mu_);
  const bool birakilmadi = sinir_->bostalar_.erase(bostaNo_) == 1;
  if (birakilmadi) bostaNo_ = 0;
  return birakilmadi;
}

int BaglantiSiniri::acikOlanLocked(const std::string& gonderen) const {
  const auto bulunan = gonderenler_.find(gonderen);
  return bulunan == gonderenler_.end() ? 0 : bulunan->second;
}

std::function<void()> BaglantiSiniri::yerAcLocked(const Kim& kim, Ret neden) {
  for (const bool herkes : {false, true}) {
    if (herkes && neden != Ret::Toplam) break;
    const auto k = std::ranges::find_if(
        bostalar_, [&](const auto& b) { return herkes || b.second.anahtarlar.front() == kim.anahtarlar.front(); });
    if (k == bostalar_.end()) continue;
    birakLocked(k->second.anahtarlar);
    if (retNedeni(kim) == Ret::Yok) {
      auto kapat = std::move(k->second.kapat);
      bostalar_.erase(k);
      return kapat;
    }
    tutLocked(k->second.anahtarlar);  // no help: the idle one keeps its place
  }
  return nullptr;
}

BaglantiSiniri::Ret BaglantiSiniri::retNedeni(const Kim& kim) const {
  const int gonderenin = acikOlanLocked(kim.anahtarlar.front());
  if (acik_ >= toplam_) return Ret::Toplam;
  if (kim.yerel) return gonderenin >= yerelPayi_ ? Ret::Yerel : Ret::Yok;
  if (acik_ >= toplam_ - yerelAyrilan_) return Ret::Toplam;
  if (!kim.lan && acik_ >= toplam_ - yerelAyrilan_ - lanAyrilan_) return Ret::Toplam;
  if (gonderenin >= kGonderenBasina) return Ret::Gonderen;
  if (acik_ >= toplam_ / kKalabalikPayi) {
    constexpr int kOlcek[] = {1, kKalabalikOlcegi56, kKalabalikOlcegi48};
    for (std::size_t i = 0; i < kim.anahtarlar.size() && i < std::size(kOlcek); ++i) {
      if (acikOlanLocked(kim.anahtarlar[i]) >= kKalabalikSiniri * kOlcek[i]) return Ret::Kalabalik;
    }
  }
  return Ret::Yok;
}

std::optional<BaglantiSiniri::Bilet> BaglantiSiniri::al(const std::shared_ptr<BaglantiSiniri>& sinir,
                                                         const ip::address& adres) {
  Kim k = kim(adres);
  std::unique_lock kilit(sinir->mu_);
  Ret neden = sinir->retNedeni(k);
  std::function<void()> kapat;
  if (neden != Ret::Yok && (kapat = sinir->yerAcLocked(k, neden))) neden = Ret::Yok;
  if (neden != Ret::Yok) {
    const auto simdi = std::chrono::steady_clock::now();
    if (sinir->logYazildi_ && simdi - sinir->sonLog_ < kRetLogAraligi) return std::nullopt;
    sinir->logYazildi_ = true;
    sinir->sonLog_ = simdi;
    const int acik = sinir->acik_;
    kilit.unlock();
    sinir->retiYaz(neden, k.anahtarlar.front(), acik);
    return std::nullopt;
  }
  sinir->tutLocked(k.anahtarlar);
  kilit.unlock();
  if (kapat) kapat();
  return Bilet(sinir, std::move(k.anahtarlar));
}

void BaglantiSiniri::tutLocked(const std::vector<std::string>& anahtarlar) {
  ++acik_;
  for (const auto& a : anahtarlar) ++gonderenler_[a];
}

void BaglantiSiniri::retiYaz(Ret neden, const std::string& gonderen, int acik) {
  switch (neden) {
    case Ret::Gonderen:
      logYaz("Bağlantı sınırı: %s adresinden %d bağlantı açık, yenileri reddediliyor", gonderen.c_str(),
             kGonderenBasina);
      break;
    case Ret::Kalabalik:
      logYaz("Bağlantı sınırı: bağlantıların yarısı dolu; %s gibi %d bağlantısı olan adreslerin yenileri "
             "reddediliyor",
             gonderen.c_str(), kKalabalikSiniri);
      break;
    case Ret::Yerel:
      logYaz("Bağlantı sınırı: bu bilgisayardan %d bağlantı açık, yenileri reddediliyor", yerelPayi_);
      break;
    case Ret::Toplam:
      logYaz("Bağlantı sınırı: toplam %d bağlantı açık, yenileri reddediliyor", acik);
      break;
    case Ret::Yok:
      break;
  }
}

void BaglantiSiniri::birakLocked(const std::vector<std::string>& anahtarlar) {
  --acik_;
  for (const auto& anahtar : anahtarlar) {
    if (auto a = gonderenler_.find(anahtar); a != gonderenler_.end() && --a->second == 0) gonderenler_.erase(a);
  }
}

}  // namespace talvik
