/*
 * Makes an identifier from a room name in steps: trHarf replaces Turkish letters, odaKimligi
 * lower-cases the rest and turns each run of other characters into one hyphen, then the ends are
 * trimmed and the length is cut. Different names can give the same result: "Oda 1" and "oda-1"
 * both become "oda-1".
 */
#include "metin/OdaKimligi.h"

#include <array>
#include <utility>

#include "temel/Utf8.h"

namespace talvik {
namespace {

constexpr std::size_t kEnUzun = 24;

constexpr std::array<std::pair<char32_t, char>, 12> kTurkceHarfler{{
    {U'ç', 'c'}, {U'ğ', 'g'}, {U'ı', 'i'}, {U'İ', 'i'}, {U'ö', 'o'}, {U'ş', 's'},
    {U'ü', 'u'}, {U'Ç', 'c'}, {U'Ğ', 'g'}, {U'Ö', 'o'}, {U'Ş', 's'}, {U'Ü', 'u'},
}};

// Lower case as far as it matters here: of all non-ASCII characters only KELVIN SIGN lower-cases
// into ASCII; every other one ends up as a hyphen anyway.
char32_t kucukHarf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c == 0x212A) return 'k';
  return c;
}

void tireleriKirp(std::string& s) {
  const std::size_t bas = s.find_first_not_of('-');
  if (bas == std::string::npos) {
    s.clear();
    return;
  }
  s = s.substr(bas, s.find_last_not_of('-') - bas + 1);
}

}  // namespace

std::string trHarf(std::string_view s) {
  std::string o;
  o.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const KodNoktasi k = utf8Coz(s, i);
    char yerine = 0;
    for (const auto& [harf, ascii] : kTurkceHarfler)
      if (k.gecerli && k.kod == harf) yerine = ascii;
    // Zero means no table entry matched; the character's bytes are then copied unchanged, invalid
    // ones included.
    if (yerine) o += yerine;
    else o.append(s.substr(i, k.boyut));
    i += k.boyut;
  }
  return o;
}

std::string odaKimligi(std::string_view ad) {
  const std::string duz = trHarf(ad);
  std::string kimlik;
  bool tire = false;
  for (std::size_t i = 0; i < duz.size();) {
    const KodNoktasi k = utf8Coz(duz, i);
    i += k.boyut;
    const char32_t c = kucukHarf(k.kod);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      kimlik += static_cast<char>(c);
      tire = false;
    } else {
      // Nothing is added at the start or after another hyphen: "Ab  c!" gives "ab-c-", and the
      // trim below makes it "ab-c".
      if (!kimlik.empty() && !tire) kimlik += '-';
      tire = true;
    }
  }
  tireleriKirp(kimlik);
  if (kimlik.size() > kEnUzun) {
    kimlik.resize(kEnUzun);
    // The cut can end on a hyphen: 23 letters, a hyphen and more letters are cut to 24 bytes, then
    // trimmed to 23.
    tireleriKirp(kimlik);
  }
  return kimlik.empty() ? "oda" : kimlik;
}

}  // namespace talvik
