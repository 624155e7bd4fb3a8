/*
 * Holds one session's membership of a room: its connection, its candidates and the list of tracks
 * it was last brought in line with. Between baslat() and bitir(), esitlenecekIzler() says whether
 * a new list is due, and teklifGitti() or degismedi() records the outcome.
 */
#include "cekirdek/UyelikKaydi.h"

#include <cassert>

namespace talvik {
namespace {

// The room's tracks but `kendi` equal `gonderilen`, without building the list: most members of
// a room are in line at any pass.
bool ayniIzler(const UyelikKaydi::Izler& gonderilen, const UyelikKaydi::IzHaritasi& izler, const std::string& kendi) {
  // One pass is enough because both sides follow the map's key order. With tracks a, b, c and
  // `kendi` b, a sent list of a, c matches; leftovers on either side mean a difference.
  auto g = gonderilen.begin();
  for (const auto& [ad, iz] : izler) {
    if (ad == kendi) continue;
    if (g == gonderilen.end() || *g != iz) return false;
    ++g;
  }
  return g == gonderilen.end();
}

}  // namespace

bool UyelikKaydi::sessizAyarla(bool sessiz) {
  if (!odada()) return false;
  sessiz_ = sessiz;
  return true;
}

std::optional<UyelikKaydi::Izler> UyelikKaydi::esitlenecekIzler(const IzHaritasi& izler, const std::string& kendi) const {
  // While an offer is pending no further list is handed out.
  if (!odada() || bekliyor_) return std::nullopt;
  if (gonderilen_ && ayniIzler(*gonderilen_, izler, kendi)) return std::nullopt;
  Izler istenen;
  istenen.reserve(izler.size());
  for (const auto& [ad, iz] : izler)
    if (ad != kendi) istenen.push_back(iz);
  return istenen;
}

std::optional<std::chrono::steady_clock::duration> UyelikKaydi::teklifGitti(Izler izler) {
  adaylar_->teklifGitti();
  bekliyor_ = true;
  // Only the first recorded list yields the time since the join was read.
  const bool ilk = !gonderilen_;
  gonderilen_ = std::move(izler);
  if (!ilk) return std::nullopt;
  return std::chrono::steady_clock::now() - istek_;
}

void UyelikKaydi::degismedi(Izler izler) { gonderilen_ = std::move(izler); }

void UyelikKaydi::baslat(Baslangic b) {
  assert(!odada() && b.oda && b.pc && b.adaylar);
  oda_ = std::move(b.oda);
  pc_ = std::move(b.pc);
  adaylar_ = std::move(b.adaylar);
  gonderilen_.reset();
  bekliyor_ = false;
  istek_ = b.istek;
  ad_ = std::move(b.ad);
  sessiz_ = b.sessiz;
  sira_ = b.sira;
}

std::optional<UyelikKaydi::Biten> UyelikKaydi::bitir(const std::shared_ptr<rtc::PeerConnection>& only) {
  // A null `only` matches whatever connection there is.
  if (!odada() || (only && only != pc_)) return std::nullopt;
  // Moved out to the caller, so that it can close the connection after releasing its lock.
  Biten biten{std::move(oda_), std::move(pc_)};
  oda_ = nullptr;
  pc_ = nullptr;
  adaylar_ = nullptr;
  gonderilen_.reset();
  bekliyor_ = false;
  return biten;
}

}  // namespace talvik
