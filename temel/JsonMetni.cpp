/*
 * Builds a quoted JSON literal in one pass, appending to the caller's string. ASCII is handled
 * byte by byte, and longer sequences are decoded by utf8Coz and copied whole unless they need an
 * escape.
 */
#include "temel/JsonMetni.h"

#include "temel/Utf8.h"

namespace talvik {

void jsonMetniEkle(std::string& hedef, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto kacis = [&](char32_t kod) {
    hedef += "\\u";
    for (int kaydir = 12; kaydir >= 0; kaydir -= 4) hedef += kHex[(kod >> kaydir) & 0xF];
  };
  hedef += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': hedef += "\\\""; break;
        case '\\': hedef += "\\\\"; break;
        case '\n': hedef += "\\n"; break;
        case '\r': hedef += "\\r"; break;
        case '\t': hedef += "\\t"; break;
        case '<': case '>': case '&': kacis(c); break;
        default:
          if (c < 0x20) kacis(c);
          else hedef += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const KodNoktasi k = utf8Coz(s, i);
    // Four hex digits are enough, as no code above U+FFFF is escaped.
    if (!k.gecerli || k.kod == 0x2028 || k.kod == 0x2029) kacis(k.kod);
    else hedef.append(s.substr(i, k.boyut));
    i += k.boyut;
  }
  hedef += '"';
}

std::string jsonMetni(std::string_view s) {
  std::string sonuc;
  jsonMetniEkle(sonuc, s);
  return sonuc;
}

}  // namespace talvik
