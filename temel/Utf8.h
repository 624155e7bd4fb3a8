#pragma once
// UTF-8 decoding with one rule everywhere: a byte that does not start a valid sequence is one
// character of its own (U+FFFD), exactly as browsers and our JSON reader see it. And paths.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace talvik {

inline constexpr char32_t kYerineKonan = 0xFFFD;

struct KodNoktasi {
  char32_t kod;       // U+FFFD for an invalid byte
  std::size_t boyut;  // bytes taken, 1 for an invalid byte
  bool gecerli;
};

// Decodes the character that starts at s[i] (i < s.size()).
KodNoktasi utf8Coz(std::string_view s, std::size_t i);
void utf8Ekle(std::string& hedef, char32_t kod);

// Paths to and from UTF-8 text. A path made straight from a std::string takes the system's
// code page on Windows; these never do.
std::filesystem::path utf8Yol(std::string_view s);
std::string yolMetni(const std::filesystem::path& yol);

}  // namespace talvik
