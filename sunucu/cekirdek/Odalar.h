#pragma once
// The open rooms, the rooms beyond the limit that stay closed, and the server's name: what the
// settings file keeps, and where changes to them are saved.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ayar/Ayar.h"
#include "cekirdek/Room.h"
#include "mesaj/Mesaj.h"
#include "temel/Hata.h"

namespace talvik {

inline constexpr int kOdaSiniri = 10;

// Every function expects the core's lock held.
class Odalar {
 public:
  // The rooms of the loaded settings (the first kOdaSiniri open, the rest closed, one open room
  // at least); ayarYolu empty: saves write nothing.
  Odalar(const Ayar& ayar, std::string ayarYolu);

  const std::vector<std::shared_ptr<Room>>& acikLocked() const { return odalar_; }
  std::shared_ptr<Room> bulLocked(std::string_view id) const;
  // The room list every session is sent ("state").
  msg durumLocked() const;

  const std::string& adLocked() const { return ad_; }
  void adDegistirLocked(std::string ad) { ad_ = std::move(ad); }
  // A room with an identifier made from `id` that no open or closed room has; false at the limit.
  bool ekleLocked(const std::string& id, std::string ad, std::string sifre);
  void silLocked(const std::shared_ptr<Room>& oda);

  void guvenilirSertifikaLocked(bool acik) { ayar_.GuvenilirSertifika.Acik = acik; }
  // Writes the settings file with the rooms, the name and the switches as they are now.
  Sonuc<void> kaydetLocked();

 private:
  std::string benzersizIDLocked(const std::string& id) const;

  std::string ad_;
  std::vector<std::shared_ptr<Room>> odalar_;
  std::vector<OdaAyar> kapali_;
  Ayar ayar_;
  const std::string ayarYolu_;
};

}  // namespace talvik
