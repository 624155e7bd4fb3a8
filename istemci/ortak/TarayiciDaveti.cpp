#include "TarayiciDaveti.h"

#include <algorithm>
#include <cstdio>

namespace talvik::istemci {
namespace {

constexpr std::size_t kSemaUzunlugu = 9;  // "talvik://", which linkBul has checked

bool hostHarfi(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view(".-:[]").find(c) != std::string_view::npos;
}

// Room and password stay as the link has them; what would end or split an address is escaped.
bool kacisli(unsigned char c) {
  // "%" is not in the set, so a "%20" already in the link is not escaped twice.
  return c <= 0x20 || c >= 0x7f || std::string_view("\"<>\\^`{|}#").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> tarayiciDavetiAdresi(std::string_view link) {
  if (link.size() <= kSemaUzunlugu) return std::nullopt;
  const std::string_view govde = link.substr(kSemaUzunlugu);
  const std::size_t bolu = govde.find('/');
  const std::string_view host = govde.substr(0, bolu);
  if (host.empty() || !std::all_of(host.begin(), host.end(), hostHarfi)) return std::nullopt;
  std::string adres = "https://" + std::string(host) + "/";
  // Without a "/" bolu is npos, and npos + 1 would wrap to 0 and take the host as the room.
  const std::string_view oda = bolu == std::string_view::npos ? std::string_view() : govde.substr(bolu + 1);
  if (oda.empty()) return adres;
  adres += '#';
  for (const char c : oda) {
    if (!kacisli(static_cast<unsigned char>(c))) {
      adres += c;
      continue;
    }
    // Room for "%", two hex digits and the terminating null.
    char kacis[4];
    std::snprintf(kacis, sizeof kacis, "%%%02X", static_cast<unsigned char>(c));
    adres += kacis;
  }
  return adres;
}

}  // namespace talvik::istemci
