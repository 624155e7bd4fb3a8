#pragma once
// A file that is only ever appended to (the log), in one form per operating system
// (EklemeDosyasi_linux.cpp, EklemeDosyasi_windows.cpp). Programs that this one starts (the
// browser) do not inherit it.
#include <cstdint>
#include <string>
#include <string_view>

#include "temel/Hata.h"

namespace talvik {

class EklemeDosyasi {
 public:
  EklemeDosyasi() = default;
  ~EklemeDosyasi() { kapat(); }
  EklemeDosyasi(const EklemeDosyasi&) = delete;
  EklemeDosyasi& operator=(const EklemeDosyasi&) = delete;

  // Opens the file for appending; it holds names and addresses, so it is made the owner's alone,
  // also when an earlier version left it readable by others.
  Sonuc<void> ac(const std::string& yol);
  void kapat();
  bool acik() const { return tutamac_ != kKapali; }
  // Writes all of veri at the end of the file.
  Sonuc<void> ekle(std::string_view veri);

 private:
  static constexpr std::intptr_t kKapali = -1;  // also INVALID_HANDLE_VALUE
  std::intptr_t tutamac_ = kKapali;             // a descriptor, or a HANDLE on Windows
};

}  // namespace talvik
