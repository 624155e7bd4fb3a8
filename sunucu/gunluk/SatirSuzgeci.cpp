#include "gunluk/SatirSuzgeci.h"

#include <algorithm>

#include "metin/Bicim.h"

namespace talvik {
namespace {

// Lines of one kind that pass at once: the start-up lines, or a room of people arriving together.
constexpr double kTurPatlamasi = 120;
// Lines of one kind per minute after that. A flood from outside (joins and leaves many times a
// second from many sessions) then writes a few kilobytes a minute, and the log file with its
// previous generation keeps hours of history instead of seconds.
constexpr double kTurDakikada = 30;
// Lines left out are reported at most this often for each kind and each repeated line; a repeat
// further apart than this is written again.
constexpr auto kRaporAraligi = std::chrono::seconds(60);
// Distinct recent lines whose repeats are folded: more than one, so that lines of two or three
// kinds taking turns are folded as well.
constexpr std::size_t kHatirlananSatir = 8;

long long saniye(SatirSuzgeci::Saat::duration d) {
  return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

}  // namespace

std::vector<std::string> SatirSuzgeci::suz(const void* tur, const std::string& mesaj, Saat::time_point simdi) {
  std::vector<std::string> satirlar;
  if (Tekrar* t = tekrarBul(tur, mesaj); t && simdi - t->yazildi < kRaporAraligi) {
    ++t->sayi;
    return satirlar;
  }
  if (tur && butcedenDus(turu(tur, simdi), mesaj, simdi)) return satirlar;
  raporla(simdi, false, satirlar);
  hatirla(tur, mesaj, simdi, satirlar);
  satirlar.push_back(mesaj);
  sonYazilan_ = mesaj;
  return satirlar;
}

std::vector<std::string> SatirSuzgeci::bosalt(Saat::time_point simdi) {
  std::vector<std::string> satirlar;
  raporla(simdi, true, satirlar);
  for (auto& [tur, t] : turler_) t.sonSatirlar.clear();
  sonYazilan_.clear();
  return satirlar;
}

std::vector<std::string> SatirSuzgeci::raporlar(Saat::time_point simdi) {
  std::vector<std::string> satirlar;
  raporla(simdi, false, satirlar);
  // A repeat after a report is no longer a repeat of the line written last.
  if (!satirlar.empty()) sonYazilan_.clear();
  return satirlar;
}

SatirSuzgeci::Tur& SatirSuzgeci::turu(const void* tur, Saat::time_point simdi) {
  return turler_.try_emplace(tur, Tur{.jeton = kTurPatlamasi, .son = simdi}).first->second;
}

// The remembered line that mesaj repeats. Repeats are folded within their kind; lines without a
// kind are the program's own, and only one right after itself is folded.
SatirSuzgeci::Tekrar* SatirSuzgeci::tekrarBul(const void* tur, const std::string& mesaj) {
  const auto it = turler_.find(tur);
  if (it == turler_.end()) return nullptr;
  auto& son = it->second.sonSatirlar;
  if (!tur) return !son.empty() && son.back().mesaj == mesaj && mesaj == sonYazilan_ ? &son.back() : nullptr;
  const auto t = std::find_if(son.begin(), son.end(), [&](const Tekrar& t) { return t.mesaj == mesaj; });
  return t == son.end() ? nullptr : &*t;
}

// True when the kind has spent its budget; the line is then only counted.
bool SatirSuzgeci::butcedenDus(Tur& t, const std::string& mesaj, Saat::time_point simdi) {
  const double dakika = std::chrono::duration<double, std::ratio<60>>(simdi - t.son).count();
  t.jeton = std::min(kTurPatlamasi, t.jeton + dakika * kTurDakikada);
  t.son = simdi;
  if (t.jeton >= 1) {
    t.jeton -= 1;
    return false;
  }
  if (t.atlanan++ == 0) {
    t.ilkAtlanan = simdi;
    t.ornek = mesaj;
  }
  return true;
}

// Reports what is due: a repeat count when its line was the last one written or its interval is
// over, a kind's left-out lines when its interval is over; with `hepsi`, everything.
void SatirSuzgeci::raporla(Saat::time_point simdi, bool hepsi, std::vector<std::string>& satirlar) {
  for (auto& [tur, t] : turler_) {
    for (Tekrar& r : t.sonSatirlar) {
      if (r.sayi > 0 && (hepsi || r.mesaj == sonYazilan_ || simdi - r.yazildi >= kRaporAraligi))
        tekrarRaporu(r, satirlar);
    }
    if (t.atlanan == 0 || (!hepsi && simdi - t.ilkAtlanan < kRaporAraligi)) continue;
    satirlar.push_back(bicimle("(son %lld saniyede benzer %ld satır daha yazılmadı; ilki: %s)",
                               std::max(1LL, saniye(simdi - t.ilkAtlanan)), t.atlanan, t.ornek.c_str()));
    t.atlanan = 0;
    t.ornek.clear();
  }
}

void SatirSuzgeci::tekrarRaporu(Tekrar& t, std::vector<std::string>& satirlar) const {
  if (t.mesaj == sonYazilan_) {
    satirlar.push_back(bicimle("(önceki satır %ld kez daha yazılmadı)", t.sayi));
  } else {
    satirlar.push_back(bicimle("(şu satır %ld kez daha yazılmadı: %s)", t.sayi, t.mesaj.c_str()));
  }
  t.sayi = 0;
}

// The line becomes its kind's newest remembered one; the oldest is forgotten, its count reported
// first. Lines without a kind remember only the last.
void SatirSuzgeci::hatirla(const void* tur, const std::string& mesaj, Saat::time_point simdi,
                           std::vector<std::string>& satirlar) {
  auto& son = turu(tur, simdi).sonSatirlar;
  std::erase_if(son, [&](const Tekrar& t) { return t.mesaj == mesaj; });
  if (son.size() == (tur ? kHatirlananSatir : 1)) {
    if (son.front().sayi > 0) tekrarRaporu(son.front(), satirlar);
    son.pop_front();
  }
  son.push_back(Tekrar{mesaj, simdi});
}

}  // namespace talvik
