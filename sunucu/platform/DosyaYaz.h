#pragma once
// Whole files by UTF-8 path, always in binary mode, in one form per operating system
// (DosyaYaz_linux.cpp, DosyaYaz_windows.cpp). Error texts are the system's text of the cause alone.
#include <string>
#include <string_view>

#include "temel/Hata.h"

namespace talvik {

enum class DosyaIzni {
  Herkes,       // everyone may read, the owner writes
  SadeceSahip,  // the owner alone reads and writes (keys)
};

// Replaces a file in one step: the content goes to "<yol>.tmp", reaches the disk, and then takes
// the file's place. A failed write leaves the old file as it was.
Sonuc<void> dosyaYerineYaz(const std::string& yol, std::string_view icerik, DosyaIzni izin = DosyaIzni::Herkes);
// The whole content; HataTuru::DosyaYok when there is no such file.
Sonuc<std::string> dosyaOku(const std::string& yol);
// Takes every right of group and others away from an existing file; true when there were any.
// Where files carry no such rights (Windows: the folder's permission decides) it does nothing.
Sonuc<bool> sadeceSahibeBirak(const std::string& yol);
// Renames a file, replacing one that already has the new name.
Sonuc<void> dosyaTasi(const std::string& eski, const std::string& yeni);

}  // namespace talvik
