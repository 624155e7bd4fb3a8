#pragma once
// The settings file (oda.json by default): server name, port, rooms and network settings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/Hata.h"

namespace talvik {

struct OdaAyar {
  std::string ID;
  std::string Ad;
  std::string Sifre;
};

struct Ayar {
  std::string SunucuAdi;
  int Port = 0;
  std::vector<OdaAyar> Odalar;
  std::string DisAdres;
  std::optional<bool> UPnP;  // absent means on
};

Ayar varsayilanAyar();
// Reads the file's content; the error text says what is wrong and where.
Sonuc<Ayar> ayarCoz(std::string_view icerik);
// Two-blank indent, no final line break.
std::string ayarKodla(const Ayar& ayar);
// Writes "<yol>.tmp" and renames it over the file, so a failed save leaves the old file whole.
Sonuc<void> ayarYaz(const std::string& yol, const Ayar& ayar);
// A missing file is created with the defaults; the error is meant for olumcul.
Sonuc<Ayar> ayarYukle(const std::string& yol);

}  // namespace talvik
