#include "Link.h"

#include "temel/JsonMetni.h"

namespace talvik::istemci {
namespace {

constexpr std::string_view kSema = "talvik://";

char kucuk(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool linkMi(std::string_view metin) {
  // Keeps the loop below from indexing past the end of a shorter text.
  if (metin.size() < kSema.size()) return false;
  // Only ASCII letters fold: a Unicode-aware comparison could match other look-alike texts.
  for (std::size_t k = 0; k < kSema.size(); ++k) {
    if (kucuk(metin[k]) != kSema[k]) return false;
  }
  return true;
}

std::optional<std::string> linkBul(const std::vector<std::string>& argumanlar) {
  // Index 0 is the program path.
  for (std::size_t i = 1; i < argumanlar.size(); ++i) {
    if (linkMi(argumanlar[i])) return argumanlar[i];
  }
  return std::nullopt;
}

std::string linkAcBetigi(std::string_view link) {
  // The && guard makes the script harmless where talvikLinkAc is undefined.
  return "window.talvikLinkAc && window.talvikLinkAc(" + jsonMetni(link) + ")";
}

}  // namespace talvik::istemci
