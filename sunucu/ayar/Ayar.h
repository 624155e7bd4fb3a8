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

// The trusted certificate by ACME; off until the host switches it on.
struct GuvenilirSertifikaAyar {
  bool Acik = false;
  std::string Dizin = "https://acme-v02.api.letsencrypt.org/directory";
  std::string EkKok;  // an extra root for the directory's own TLS (a test authority)
  bool Port80ElleYonlendirildi = false;  // external TCP 80 leads to our port without UPnP
  bool Port443ElleYonlendirildi = false;  // the same for 443 (when 80 is not forwarded)
  std::string Eposta;
  int IlkBeklemeSn = 300;  // the first retry after a failure; each next one waits twice as long

  bool operator==(const GuvenilirSertifikaAyar&) const = default;
};

struct Ayar {
  std::string SunucuAdi;
  int Port = 0;
  std::vector<OdaAyar> Odalar;
  std::string DisAdres;
  std::optional<bool> UPnP;  // absent means on
  GuvenilirSertifikaAyar GuvenilirSertifika;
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
