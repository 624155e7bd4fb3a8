#include "http/BaglantiSiniri.h"

#include "gunluk/Log.h"

namespace talvik {

namespace {
// Refusals come in floods; one line a minute tells the host without filling the log.
constexpr auto kRetLogAraligi = std::chrono::minutes(1);
}  // namespace

BaglantiSiniri::Bilet::Bilet(std::shared_ptr<BaglantiSiniri> sinir, std::string adres)
    : sinir_(std::move(sinir)), adres_(std::move(adres)) {}

BaglantiSiniri::Bilet::~Bilet() {
  if (sinir_) sinir_->birak(adres_);
}

std::optional<BaglantiSiniri::Bilet> BaglantiSiniri::al(const std::shared_ptr<BaglantiSiniri>& sinir,
                                                         const std::string& adres, bool yerel) {
  std::unique_lock kilit(sinir->mu_);
  int& buAdres = sinir->adresler_[adres];
  const bool adresDolu = buAdres >= sinir->adresBasina_;
  const bool toplamDolu = sinir->acik_ >= sinir->toplam_;
  if (!yerel && (adresDolu || toplamDolu)) {
    if (buAdres == 0) sinir->adresler_.erase(adres);
    const auto simdi = std::chrono::steady_clock::now();
    if (sinir->logYazildi_ && simdi - sinir->sonLog_ < kRetLogAraligi) return std::nullopt;
    sinir->logYazildi_ = true;
    sinir->sonLog_ = simdi;
    kilit.unlock();
    if (adresDolu) {
      logYaz("Bağlantı sınırı: %s adresinden %d bağlantı açık, yenileri reddediliyor", adres.c_str(),
             sinir->adresBasina_);
    } else {
      logYaz("Bağlantı sınırı: toplam %d bağlantı açık, yenileri reddediliyor", sinir->toplam_);
    }
    return std::nullopt;
  }
  ++buAdres;
  ++sinir->acik_;
  return Bilet(sinir, adres);
}

void BaglantiSiniri::birak(const std::string& adres) {
  std::lock_guard kilit(mu_);
  --acik_;
  if (auto a = adresler_.find(adres); a != adresler_.end() && --a->second == 0) adresler_.erase(a);
}

}  // namespace talvik
