#include "cekirdek/SifreDenemeleri.h"

#include <algorithm>

#include "gunluk/Log.h"

namespace talvik {

SifreDenemeleri::Saat::duration SifreDenemeleri::ara(int deneme) {
  if (deneme < kSifreSerbest) return Saat::duration::zero();
  if (deneme < kSifreSaniyelik) return std::chrono::seconds(1);
  const int kat = std::min(deneme - kSifreSaniyelik + 1, 5);
  return std::min<Saat::duration>(std::chrono::seconds(1 << kat), kSifreEnUzunAra);
}

SifreDenemeleri::Gonderen* SifreDenemeleri::bulLocked(const std::string& gonderen, Saat::time_point simdi,
                                                      bool ekle) {
  const auto unutulur = [simdi](const Gonderen& g) { return g.bekleyen == 0 && simdi - g.son >= kSifreUnutma; };
  if (const auto k = gonderenler_.find(gonderen); k != gonderenler_.end()) {
    if (!unutulur(k->second)) return &k->second;
    gonderenler_.erase(k);
  }
  if (!ekle) return nullptr;
  if (gonderenler_.size() >= kSifreGonderenSiniri) {
    auto en = gonderenler_.end();
    for (auto k = gonderenler_.begin(); k != gonderenler_.end(); ++k) {
      if (k->second.bekleyen == 0 && (en == gonderenler_.end() || k->second.son < en->second.son)) en = k;
    }
    if (en == gonderenler_.end()) return nullptr;
    gonderenler_.erase(en);
  }
  Gonderen& g = gonderenler_[gonderen];
  g.son = g.sonSira = simdi;
  return &g;
}

SifreDenemeleri::Sira SifreDenemeleri::siraAl(const std::string& gonderen, Saat::time_point simdi) {
  std::lock_guard kilit(mu_);
  Gonderen* g = bulLocked(gonderen, simdi, true);
  if (!g) return {};
  const auto sira = std::max(simdi, g->sonSira + ara(g->yanlis + g->bekleyen));
  g->sonSira = sira;
  g->son = simdi;
  ++g->bekleyen;
  return Sira(this, gonderen, sira - simdi);
}

void SifreDenemeleri::birak(const std::string& gonderen) {
  std::lock_guard kilit(mu_);
  if (const auto k = gonderenler_.find(gonderen); k != gonderenler_.end() && k->second.bekleyen > 0)
    --k->second.bekleyen;
}

void SifreDenemeleri::yanlis(const std::string& gonderen, Saat::time_point simdi) {
  std::lock_guard kilit(mu_);
  Gonderen* g = bulLocked(gonderen, simdi, true);
  if (!g) return;
  ++g->yanlis;
  ++g->logsuz;
  g->son = simdi;
  if (g->sonLog && simdi - *g->sonLog < std::chrono::minutes(1)) return;
  logYaz("%s adresinden %d yanlış oda şifresi", gonderen.c_str(), g->logsuz);
  g->logsuz = 0;
  g->sonLog = simdi;
}

}  // namespace talvik
