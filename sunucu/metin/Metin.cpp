#include "metin/Metin.h"

#include "metin/BirlesenIsaret.h"
#include "temel/Utf8.h"

namespace talvik {
namespace {

bool boslukMu(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Control, format (zero-width, bidirectional) and line/paragraph separator characters, and the
// letters and marks that draw nothing (Hangul fillers, Khmer inherent vowels, the blank Braille
// pattern, variation selectors of Mongolian, the grapheme joiner): they break log lines or make a
// name show as something it is not ("admin" and a filler shows as "admin").
bool gorunmezMi(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  struct Aralik {
    char32_t bas, son;
  };
  static constexpr Aralik kAraliklar[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
      {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0x2800, 0x2800},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Aralik& a : kAraliklar) {
    if (c >= a.bas && c <= a.son) return true;
  }
  return false;
}

// Start of the character that ends at s[son - 1].
std::size_t oncekiKarakter(std::string_view s, std::size_t son) {
  for (std::size_t geri = 1; geri <= 4 && geri <= son; ++geri) {
    const KodNoktasi k = utf8Coz(s, son - geri);
    if (k.gecerli && k.boyut == geri) return son - geri;
  }
  return son - 1;
}

}  // namespace

std::string bosluklariKirp(std::string_view s) {
  std::size_t bas = 0, son = s.size();
  while (bas < son) {
    const KodNoktasi k = utf8Coz(s, bas);
    if (!k.gecerli || !boslukMu(k.kod)) break;
    bas += k.boyut;
  }
  while (son > bas) {
    const std::size_t onceki = oncekiKarakter(s, son);
    const KodNoktasi k = utf8Coz(s, onceki);
    if (!k.gecerli || !boslukMu(k.kod)) break;
    son = onceki;
  }
  return std::string(s.substr(bas, son - bas));
}

std::string kirp(std::string_view s, std::size_t enCok) {
  std::string kirpik = bosluklariKirp(s);
  std::string kesik;
  std::size_t sayi = 0;
  for (std::size_t i = 0; i < kirpik.size(); ++sayi) {
    const KodNoktasi k = utf8Coz(kirpik, i);
    if (sayi == enCok) return kesik;
    utf8Ekle(kesik, k.kod);
    i += k.boyut;
  }
  return kirpik;
}

std::string gorunmezleriAt(std::string_view s) {
  std::string temiz;
  temiz.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const KodNoktasi k = utf8Coz(s, i);
    if (!k.gecerli || !gorunmezMi(k.kod)) temiz.append(s.substr(i, k.boyut));
    i += k.boyut;
  }
  return temiz;
}

namespace {

// Without the white space and the combining marks at the start: marks there have no character to
// sit on, and a name of marks alone would show as a few stray dots.
std::string_view tabansizIsaretleriAt(std::string_view s) {
  std::size_t bas = 0;
  while (bas < s.size()) {
    const KodNoktasi k = utf8Coz(s, bas);
    if (!k.gecerli || !(boslukMu(k.kod) || birlesenIsaretMi(k.kod))) break;
    bas += k.boyut;
  }
  return s.substr(bas);
}

}  // namespace

std::string temizMetin(std::string_view s, std::size_t enCok) {
  return kirp(tabansizIsaretleriAt(gorunmezleriAt(s)), enCok);
}

std::string temizAd(std::string_view ad) {
  std::string temiz = temizMetin(ad, 24);
  return temiz.empty() ? "Misafir" : temiz;
}

}  // namespace talvik
