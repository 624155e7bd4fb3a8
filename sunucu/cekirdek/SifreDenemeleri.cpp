/*
 * Works out how long a join to a locked room waits, from counts of earlier wrong guesses. siraAl()
 * enters one numbered turn into the counters of the sender, its address blocks and the room, and
 * the latest time that one of them asks for wins. The turn leaves them through birak(), when used
 * or dropped, or through dogru(), which releases it early. A failed check raises the counts in
 * yanlis(). One mutex guards the tables; functions ending in Locked expect it to be held.
 */
#include "cekirdek/SifreDenemeleri.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "gunluk/Log.h"

namespace talvik {

SifreDenemeleri::Kimlik SifreDenemeleri::kimlik(const UzakAdres& uzak) {
  Kimlik k(uzak.gonderenAnahtari());
  if (uzak.ip().is_v6()) {
    k.bloklar = {{uzak.blokAnahtari(56), kSifreOlcegi56}, {uzak.blokAnahtari(48), kSifreOlcegi48}};
  } else {
    k.bloklar = {{uzak.blokAnahtari(24), kSifreOlcegi24}};
  }
  return k;
}

// The gap after the previous turn when `deneme` guesses are already counted. At scale 1, counts 0
// to 2 give none, 3 to 9 one second, then 10, 11 and 12 give 2, 4 and 8 s, and 13 or more 16 s. At
// scale 16 gaps begin at 48 guesses, with 1 s / 16 = 62.5 ms.
SifreDenemeleri::Saat::duration SifreDenemeleri::ara(int deneme, int olcek) {
  if (deneme < kSifreSerbest * olcek) return Saat::duration::zero();
  deneme /= olcek;
  if (deneme < kSifreSaniyelik) return std::chrono::duration_cast<Saat::duration>(std::chrono::seconds(1)) / olcek;
  const int kat = std::min(deneme - kSifreSaniyelik + 1, 5);
  return std::min<Saat::duration>(std::chrono::seconds(1 << kat), kSifreEnUzunAra) / olcek;
}

// Finds a counter, or makes one if `ekle`. nullptr means it is absent, or the table is full and
// every entry has a turn waiting. Entries with waiting turns are neither expired nor evicted, so
// cikarLocked() still finds their numbers.
template <class Tablo>
typename Tablo::mapped_type* SifreDenemeleri::bulLocked(Tablo& tablo, const std::string& anahtar,
                                                        Saat::time_point simdi, bool ekle, std::size_t sinir) {
  const auto sayaci = [](auto& kayit) -> Sayac& {
    if constexpr (std::is_same_v<std::decay_t<decltype(kayit)>, Gonderen>) {
      return kayit.sayac;
    } else {
      return kayit;
    }
  };
  const auto sessiz = [&](auto& kayit) { return sayaci(kayit).bekleyenler.empty(); };
  if (const auto k = tablo.find(anahtar); k != tablo.end()) {
    if (!sessiz(k->second) || simdi - sayaci(k->second).son < kSifreUnutma) return &k->second;
    tablo.erase(k);
  }
  if (!ekle) return nullptr;
  if (tablo.size() >= sinir) {
    auto en = tablo.end();
    for (auto k = tablo.begin(); k != tablo.end(); ++k) {
      if (sessiz(k->second) && (en == tablo.end() || sayaci(k->second).son < sayaci(en->second).son)) en = k;
    }
    if (en == tablo.end()) return nullptr;
    tablo.erase(en);
  }
  auto& kayit = tablo[anahtar];
  sayaci(kayit).son = sayaci(kayit).sonSira = simdi;
  return &kayit;
}

SifreDenemeleri::Sayaclar SifreDenemeleri::sayaclarLocked(const Kimlik& kim, const std::string& oda,
                                                          Saat::time_point simdi) {
  // Making one block's counter may forget another of the same table: the pointers come after.
  for (const auto& [blok, olcek] : kim.bloklar) {
    if (Sayac* s = bulLocked(bloklar_, blok, simdi, true, kSifreGonderenSiniri)) s->olcek = olcek;
  }
  Sayaclar sonuc;
  sonuc.gonderen = bulLocked(gonderenler_, kim.gonderen, simdi, true, kSifreGonderenSiniri);
  if (sonuc.gonderen) sonuc.hepsi.push_back(&sonuc.gonderen->sayac);
  for (const auto& [blok, olcek] : kim.bloklar) {
    if (const auto k = bloklar_.find(blok); k != bloklar_.end()) sonuc.hepsi.push_back(&k->second);
  }
  // Without a size limit bulLocked() cannot return nullptr here, so the pointer is used unchecked.
  Sayac* odaninki = bulLocked(odalar_, oda, simdi, true, std::numeric_limits<std::size_t>::max());
  odaninki->olcek = kSifreOdaOlcegi;
  sonuc.hepsi.push_back(odaninki);
  return sonuc;
}

SifreDenemeleri::Sira SifreDenemeleri::siraAl(const Kimlik& kim, const std::string& oda, const std::string& sifre,
                                              Saat::time_point simdi, std::function<void()> erken) {
  std::lock_guard kilit(mu_);
  if (const Gonderen* g = bulLocked(gonderenler_, kim.gonderen, simdi, false, kSifreGonderenSiniri)) {
    if (const auto b = g->bilinen.find(oda); b != g->bilinen.end() && b->second == sifre) return {};
  }
  const auto sayaclar = sayaclarLocked(kim, oda, simdi);
  auto zaman = simdi;
  for (const Sayac* s : sayaclar.hepsi) {
    auto son = s->sonSira;
    // A turn queues behind the latest one used or waiting. Five joins at once from a fresh sender
    // to a fresh room see 0 to 4 turns waiting: three go now, the fourth after 1 s, the fifth
    // after 2 s.
    for (const auto& [no, z] : s->bekleyenler) son = std::max(son, z);
    zaman = std::max(zaman, son + ara(s->yanlis + static_cast<int>(s->bekleyenler.size()), s->olcek));
  }
  const auto no = ++sonNo_;
  for (Sayac* s : sayaclar.hepsi) s->bekleyenler.emplace(no, zaman);
  Bekleyen b{{}, kim.gonderen, oda, sifre, std::move(erken)};
  for (const auto& [blok, olcek] : kim.bloklar) b.bloklar.push_back(blok);
  bekleyenler_.emplace(no, std::move(b));
  return Sira(this, no, zaman - simdi);
}

void SifreDenemeleri::cikarLocked(std::uint64_t no, const Bekleyen& b, bool kullanildi) {
  const auto cikar = [&](Sayac& s) {
    const auto k = s.bekleyenler.find(no);
    if (k == s.bekleyenler.end()) return;
    // The next gap is measured from a used turn; one given up leaves no trace in the counter.
    if (kullanildi) s.sonSira = std::max(s.sonSira, k->second);
    s.bekleyenler.erase(k);
  };
  if (const auto k = gonderenler_.find(b.gonderen); k != gonderenler_.end()) cikar(k->second.sayac);
  for (const auto& blok : b.bloklar) {
    if (const auto k = bloklar_.find(blok); k != bloklar_.end()) cikar(k->second);
  }
  if (const auto k = odalar_.find(b.oda); k != odalar_.end()) cikar(k->second);
}

void SifreDenemeleri::birak(std::uint64_t no, bool kullanildi) {
  std::lock_guard kilit(mu_);
  const auto k = bekleyenler_.find(no);
  // dogru() may have released this turn already; using or dropping its Sira afterwards then
  // changes nothing.
  if (k == bekleyenler_.end()) return;
  cikarLocked(no, k->second, kullanildi);
  bekleyenler_.erase(k);
}

void SifreDenemeleri::yanlis(const Kimlik& kim, const std::string& oda, Saat::time_point simdi) {
  std::lock_guard kilit(mu_);
  const auto sayaclar = sayaclarLocked(kim, oda, simdi);
  for (Sayac* s : sayaclar.hepsi) {
    ++s->yanlis;
    s->son = simdi;
  }
  Gonderen* g = sayaclar.gonderen;
  if (!g) return;
  // The sender's next join to this room takes a turn again, until one proves right.
  g->bilinen.erase(oda);
  ++g->logsuz;
  // The count carries over: a first wrong guess logs 1, five more within the minute log nothing,
  // and the next one after it logs 6.
  if (g->sonLog && simdi - *g->sonLog < std::chrono::minutes(1)) return;
  logYaz("%s adresinden %d yanlış oda şifresi", kim.gonderen.c_str(), g->logsuz);
  g->logsuz = 0;
  g->sonLog = simdi;
}

void SifreDenemeleri::dogru(const std::string& gonderen, const std::string& oda, const std::string& sifre) {
  std::vector<std::function<void()>> erkenler;
  {
    std::lock_guard kilit(mu_);
    const auto k = gonderenler_.find(gonderen);
    if (k == gonderenler_.end()) return;
    k->second.bilinen[oda] = sifre;
    // Joins waiting with what has just proved right are no guesses: they go now.
    for (auto b = bekleyenler_.begin(); b != bekleyenler_.end();) {
      if (b->second.gonderen != gonderen || b->second.oda != oda || b->second.sifre != sifre) {
        ++b;
        continue;
      }
      cikarLocked(b->first, b->second, false);
      if (b->second.erken) erkenler.push_back(std::move(b->second.erken));
      b = bekleyenler_.erase(b);
    }
  }
  // Called with the lock released: a callback that uses or drops its Sira enters birak(), which
  // locks mu_ again.
  for (const auto& f : erkenler) f();
}

}  // namespace talvik
