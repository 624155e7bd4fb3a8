#include "Link.h"

#include <cstdio>

namespace talvik::istemci {
namespace {

constexpr std::string_view kSema = "talvik://";

char kucuk(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool linkMi(std::string_view metin) {
  if (metin.size() < kSema.size()) return false;
  // Only ASCII letters fold: a Unicode-aware comparison could match other look-alike texts.
  for (std::size_t k = 0; k < kSema.size(); ++k) {
    if (kucuk(metin[k]) != kSema[k]) return false;
  }
  return true;
}

std::optional<std::string> linkBul(const std::vector<std::string>& argumanlar) {
  for (std::size_t i = 1; i < argumanlar.size(); ++i) {
    if (linkMi(argumanlar[i])) return argumanlar[i];
  }
  return std::nullopt;
}

std::string jsonMetni(std::string_view metin) {
  std::string s = "\"";
  for (const char c : metin) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\b': s += "\\b"; break;
      case '\f': s += "\\f"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char kacis[7];
          std::snprintf(kacis, sizeof kacis, "\\u%04x", static_cast<unsigned>(c));
          s += kacis;
        } else {
          s += c;  // UTF-8 sequences pass whole: every byte of them is 0x80 or above
        }
    }
  }
  return s + '"';
}

std::string linkAcBetigi(std::string_view link) {
  return "window.talvikLinkAc && window.talvikLinkAc(" + jsonMetni(link) + ")";
}

}  // namespace talvik::istemci
