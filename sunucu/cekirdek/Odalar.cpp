/*
 * Splits the configured rooms into open and closed ones, and turns the current state into room
 * lists for sessions and numbered records for the settings file. A change is made under the core's
 * lock, kayitLocked then copies the whole state with the next number, and kaydet writes that copy
 * under its own mutex. Closed rooms take part only in identifier checks and in saving.
 */
#include "cekirdek/Odalar.h"

#include <algorithm>

#include "cekirdek/Client.h"
#include "gunluk/Log.h"
#include "metin/Bicim.h"

namespace talvik {

Odalar::Odalar(CekirdekKilidi& mu, const Ayar& ayar, std::string ayarYolu)
    : mu_(mu), ad_(ayar.SunucuAdi), ayar_(ayar), ayarYolu_(std::move(ayarYolu)) {
  int sira = 0;
  for (OdaAyar oda : ayar.Odalar) {
    ++sira;
    // The number is the position in the settings, counting rooms that have an ID: a third room
    // without one becomes "oda3".
    if (oda.ID.empty()) oda.ID = "oda" + std::to_string(sira);
    if (static_cast<int>(odalar_.size()) < kOdaSiniri) {
      odalar_.push_back(yeniOda(oda.ID, oda.Ad, oda.Sifre));
    } else {
      logYaz("En fazla %d oda açık olabilir: '%s' odası kapalı kalıyor", kOdaSiniri, oda.Ad.c_str());
      kapali_.push_back(std::move(oda));
    }
  }
  if (odalar_.empty()) odalar_.push_back(yeniOda("genel", "Genel Sohbet", ""));
}

std::shared_ptr<Room> Odalar::bulLocked(std::string_view id) const {
  for (const auto& r : odalar_) {
    if (r->ID == id) return r;
  }
  return nullptr;
}

msg Odalar::stateLocked() const {
  KILIT_TUTULU(mu_);
  msg m;
  m.Type = "state";
  for (const auto& r : odalar_) {
    // Only whether a password is set goes into the list, not the password.
    roomView v{r->ID, r->Name, !r->Password.empty(), {}};
    std::vector<const Client*> uyeler;
    for (const auto& [id, c] : r->peers) uyeler.push_back(c.get());
    // The map is ordered by session id, so members are sorted by sira() to give the list its
    // order.
    std::sort(uyeler.begin(), uyeler.end(),
              [](const Client* a, const Client* b) { return a->uyelik.sira() < b->uyelik.sira(); });
    for (const Client* c : uyeler) v.Peers.push_back(peerView{c->id, c->uyelik.ad(), c->uyelik.sessiz()});
    m.Rooms.push_back(std::move(v));
  }
  return m;
}

bool Odalar::ekleLocked(const std::string& id, std::string ad, std::string sifre) {
  if (static_cast<int>(odalar_.size()) >= kOdaSiniri) return false;
  odalar_.push_back(yeniOda(benzersizIDLocked(id), std::move(ad), std::move(sifre)));
  return true;
}

void Odalar::silLocked(const std::shared_ptr<Room>& oda) {
  // The room must be in the open list, since erasing end() is undefined.
  odalar_.erase(std::find(odalar_.begin(), odalar_.end(), oda));
}

std::string Odalar::benzersizIDLocked(const std::string& id) const {
  const auto alinmis = [this](const std::string& aday) {
    // Closed rooms count as well, because they are saved in the same file.
    return bulLocked(aday) != nullptr ||
           std::any_of(kapali_.begin(), kapali_.end(), [&](const OdaAyar& o) { return o.ID == aday; });
  };
  if (!alinmis(id)) return id;
  for (int n = 2;; ++n) {
    // With "oda" and "oda-2" taken, this returns "oda-3".
    std::string aday = bicimle("%s-%d", id.c_str(), n);
    if (!alinmis(aday)) return aday;
  }
}

AyarKaydi Odalar::kayitLocked() {
  KILIT_TUTULU(mu_);
  ayar_.SunucuAdi = ad_;
  ayar_.Odalar.clear();
  for (const auto& r : odalar_) ayar_.Odalar.push_back(OdaAyar{r->ID, r->Name, r->Password});
  ayar_.Odalar.insert(ayar_.Odalar.end(), kapali_.begin(), kapali_.end());
  return AyarKaydi{ayar_, ++kayitSirasi_};
}

Sonuc<void> Odalar::kaydet(const AyarKaydi& kayit) {
  if (ayarYolu_.empty()) return {};
  std::lock_guard kilit(yazmaMu_);
  // If record 5 was written first, record 4 returns success here without touching the file.
  if (kayit.sira <= yazilan_) return {};
  yazilan_ = kayit.sira;
  return ayarYaz(ayarYolu_, kayit.ayar);
}

}  // namespace talvik
