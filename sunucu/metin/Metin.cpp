#include "metin/Metin.h"

#include "metin/Utf8.h"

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

std::string temizAd(std::string_view ad) {
  std::string temiz = kirp(ad, 24);
  return temiz.empty() ? "Misafir" : temiz;
}

}  // namespace talvik
