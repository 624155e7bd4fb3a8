#pragma once
// Replacing a file in one step: the new content goes to "<yol>.tmp", which is then renamed over
// the file. A failed write leaves the old file as it was.
#include <string>
#include <string_view>

#include "Sonuc.h"

namespace talvik {

enum class DosyaIzni {
  Herkes,       // everyone may read, the owner writes
  SadeceSahip,  // the owner alone reads and writes (keys)
};

// The error text is the cause alone.
Sonuc<void> dosyaYerineYaz(const std::string& yol, std::string_view icerik, DosyaIzni izin = DosyaIzni::Herkes);

}  // namespace talvik
