/*
 * Decodes and encodes single UTF-8 characters and converts paths to and from UTF-8. The decoder
 * takes the length from the lead byte, then checks the bytes that follow. Failure always reports a
 * size of 1, so a caller's loop moves on and tries again at the next byte.
 */
#include "temel/Utf8.h"

namespace talvik {

KodNoktasi utf8Coz(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  constexpr KodNoktasi gecersiz{kYerineKonan, 1, false};
  if (c < 0x80) return {c, 1, true};
  std::size_t n;
  char32_t kod;
  unsigned char alt = 0x80, ust = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, kod = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, kod = c & 0x0F;
    // A lower second byte would spell a code below U+0800, which fits in two bytes.
    if (c == 0xE0) alt = 0xA0;
    if (c == 0xED) ust = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, kod = c & 0x07;
    if (c == 0xF0) alt = 0x90;
    if (c == 0xF4) ust = 0x8F;  // nothing above U+10FFFF
  } else {
    return gecersiz;
  }
  if (i + n > s.size()) return gecersiz;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char d = b(i + k);
    const unsigned char enAz = k == 1 ? alt : 0x80, enCok = k == 1 ? ust : 0xBF;
    if (d < enAz || d > enCok) return gecersiz;
    // Each further byte adds six bits: C5 9F starts as 5, then becomes 0x140 | 0x1F = U+015F.
    kod = (kod << 6) | (d & 0x3F);
  }
  return {kod, n, true};
}

void utf8Ekle(std::string& hedef, char32_t kod) {
  if (kod < 0x80) {
    hedef += static_cast<char>(kod);
  } else if (kod < 0x800) {
    hedef += static_cast<char>(0xC0 | (kod >> 6));
    hedef += static_cast<char>(0x80 | (kod & 0x3F));
  } else if (kod < 0x10000) {
    hedef += static_cast<char>(0xE0 | (kod >> 12));
    hedef += static_cast<char>(0x80 | ((kod >> 6) & 0x3F));
    hedef += static_cast<char>(0x80 | (kod & 0x3F));
  } else {
    hedef += static_cast<char>(0xF0 | (kod >> 18));
    hedef += static_cast<char>(0x80 | ((kod >> 12) & 0x3F));
    hedef += static_cast<char>(0x80 | ((kod >> 6) & 0x3F));
    hedef += static_cast<char>(0x80 | (kod & 0x3F));
  }
}

std::filesystem::path utf8Yol(std::string_view s) {
  // The char8_t string type is what tells path that the bytes are UTF-8.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string yolMetni(const std::filesystem::path& yol) {
  const std::u8string u8 = yol.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

}  // namespace talvik
