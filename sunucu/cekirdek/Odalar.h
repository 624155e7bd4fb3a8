#pragma once
// The open rooms, the rooms beyond the limit that stay closed, and the server's name: what the
// settings file keeps, and where changes to them are saved.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ayar/Ayar.h"
#include "cekirdek/CekirdekKilidi.h"
#include "cekirdek/Room.h"
#include "mesaj/Mesaj.h"
#include "temel/Hata.h"

namespace talvik {

inline constexpr int kOdaSiniri = 10;

// What the settings file is to hold, taken under the core's lock; written after it is released.
struct AyarKaydi {
  Ayar ayar;
  std::uint64_t sira;  // rises with each one taken
};

// Every function but kaydet expects the core's lock held.
class Odalar {
 public:
  // The rooms of the loaded settings (the first kOdaSiniri open, the rest closed, one open room
  // at least); ayarYolu empty: saves write nothing.
  Odalar(CekirdekKilidi& mu, const Ayar& ayar, std::string ayarYolu);

  const std::vector<std::shared_ptr<Room>>& acikLocked() const { return odalar_; }
  std::shared_ptr<Room> bulLocked(std::string_view id) const;
  // The room list every session is sent ("state").
  msg stateLocked() const;

  const std::string& adLocked() const { return ad_; }
  void adDegistirLocked(std::string ad) { ad_ = std::move(ad); }
  // A room with an identifier made from `id` that no open or closed room has; false at the limit.
  bool ekleLocked(const std::string& id, std::string ad, std::string sifre);
  void silLocked(const std::shared_ptr<Room>& oda);

  void guvenilirSertifikaLocked(bool acik) { ayar_.GuvenilirSertifika.Acik = acik; }
  // The rooms, the name and the switches as they are now, for kaydet.
  [[nodiscard]] AyarKaydi kayitLocked();
  // Writes the settings file (atomically), without the core's lock. Writes come in the order of
  // the changes: one older than a file already written is skipped, as the file holds its change.
  Sonuc<void> kaydet(const AyarKaydi& kayit);

 private:
  std::string benzersizIDLocked(const std::string& id) const;

  CekirdekKilidi& mu_;
  std::string ad_;
  std::vector<std::shared_ptr<Room>> odalar_;
  std::vector<OdaAyar> kapali_;
  Ayar ayar_;
  const std::string ayarYolu_;
  std::uint64_t kayitSirasi_ = 0;  // the latest AyarKaydi taken
  std::mutex yazmaMu_;             // serialises writes of the file; never held with the core's lock
  std::uint64_t yazilan_ = 0;      // guarded by yazmaMu_: the newest AyarKaydi written
};

}  // namespace talvik
