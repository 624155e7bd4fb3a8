#include "http/BaglantiSiniri.h"

#include <algorithm>

#include "gunluk/Log.h"
#include "http/Gonderen.h"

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
// This computer (the panel, the desktop client, local tools) may hold at most this share of the
// total, so that a local program cannot use every descriptor...
constexpr int kYerelPayi = 2;  // one half
// ...and the last places are kept for it alone: enough for the panel's tab and a desktop client.
constexpr int kYerelAyrilan = 32;
const std::string kYerelAnahtar = "yerel";

// This computer is one sender, whatever loopback address it uses.
std::string baglananAnahtari(const ip::address& adres) {
  return yalinAdres(adres).is_loopback() ? kYerelAnahtar : gonderenAnahtari(adres);
}
}  // namespace

BaglantiSiniri::BaglantiSiniri(int toplam)
    : toplam_(toplam), yerelPayi_(toplam / kYerelPayi), yerelAyrilan_(std::min(kYerelAyrilan, toplam / 4)) {}

BaglantiSiniri::Bilet::Bilet(std::shared_ptr<BaglantiSiniri> sinir, std::string gonderen)
    : sinir_(std::move(sinir)), gonderen_(std::move(gonderen)) {}

BaglantiSiniri::Bilet::~Bilet() {
  if (sinir_) sinir_->birak(gonderen_);
}

BaglantiSiniri::Ret BaglantiSiniri::retNedeni(const std::string& gonderen, int gonderenin) const {
  if (acik_ >= toplam_) return Ret::Toplam;
  if (gonderen == kYerelAnahtar) return gonderenin >= yerelPayi_ ? Ret::Yerel : Ret::Yok;
  if (acik_ >= toplam_ - yerelAyrilan_) return Ret::Toplam;
  if (gonderenin >= kGonderenBasina) return Ret::Gonderen;
  if (acik_ >= toplam_ / kKalabalikPayi && gonderenin >= kKalabalikSiniri) return Ret::Kalabalik;
  return Ret::Yok;
}

std::optional<BaglantiSiniri::Bilet> BaglantiSiniri::al(const std::shared_ptr<BaglantiSiniri>& sinir,
                                                         const ip::address& adres) {
  std::string gonderen = baglananAnahtari(adres);
  std::unique_lock kilit(sinir->mu_);
  const auto bulunan = sinir->gonderenler_.find(gonderen);
  const Ret neden = sinir->retNedeni(gonderen, bulunan == sinir->gonderenler_.end() ? 0 : bulunan->second);
  if (neden != Ret::Yok) {
    const auto simdi = std::chrono::steady_clock::now();
    if (sinir->logYazildi_ && simdi - sinir->sonLog_ < kRetLogAraligi) return std::nullopt;
    sinir->logYazildi_ = true;
    sinir->sonLog_ = simdi;
    const int acik = sinir->acik_;
    kilit.unlock();
    sinir->retiYaz(neden, gonderen, acik);
    return std::nullopt;
  }
  ++sinir->gonderenler_[gonderen];
  ++sinir->acik_;
  return Bilet(sinir, std::move(gonderen));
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

void BaglantiSiniri::birak(const std::string& gonderen) {
  std::lock_guard kilit(mu_);
  --acik_;
  if (auto a = gonderenler_.find(gonderen); a != gonderenler_.end() && --a->second == 0) gonderenler_.erase(a);
}

}  // namespace talvik
