#include "cekirdek/YoneticiMi.h"

#include <algorithm>
#include <array>
#include <string>

#include "cekirdek/UzakAdres.h"

namespace talvik {
namespace {

bool rakamMi(char c) { return c >= '0' && c <= '9'; }
bool harfMi(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool hexMi(char c) { return rakamMi(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "" or ":" followed by digits only.
bool portGecerli(std::string_view p) {
  return p.empty() || (p[0] == ':' && std::all_of(p.begin() + 1, p.end(), rakamMi));
}

bool yuzdeKacislariGecerli(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !hexMi(s[i + 1]) || !hexMi(s[i + 2])) return false;
    i += 2;
  }
  return true;
}

bool kullaniciBilgisiGecerli(std::string_view s) {
  constexpr std::string_view kIzinli = "-._:~!$&'()*+,;=%@";
  return std::all_of(s.begin(), s.end(), [&](char c) {
    return harfMi(c) || rakamMi(c) || kIzinli.find(c) != std::string_view::npos;
  }) && yuzdeKacislariGecerli(s);
}

// ASCII characters allowed in a host as written in a URL (non-ASCII passes through).
bool hostKarakteri(char c) {
  constexpr std::string_view kIzinli = "-._~!$&'()*+,;=:[]<>\"%";
  return harfMi(c) || rakamMi(c) || kIzinli.find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 0x80;
}

// The host of "scheme://[user@]host[:port]/..." without port and brackets; "" for a URL without
// host (such as "null"); nullopt for one that does not parse.
std::optional<std::string> urlHostAdi(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    return std::nullopt;
  if (const std::size_t diyez = url.find('#'); diyez != std::string_view::npos) {
    if (!yuzdeKacislariGecerli(url.substr(diyez + 1))) return std::nullopt;
    url = url.substr(0, diyez);
  }
  std::string_view kalan = url;
  bool semaVar = false;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (harfMi(c)) continue;
    if (rakamMi(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return std::nullopt;
      semaVar = true;
      kalan = url.substr(i + 1);
    }
    break;
  }
  kalan = kalan.substr(0, kalan.find('?'));
  if (!kalan.starts_with('/')) {
    if (semaVar) return std::string();  // opaque, as in "mailto:x"
    const std::string_view ilkParca = kalan.substr(0, kalan.find('/'));
    if (ilkParca.find(':') != std::string_view::npos) return std::nullopt;
    return yuzdeKacislariGecerli(kalan) ? std::optional<std::string>("") : std::nullopt;
  }
  if (!kalan.starts_with("//") || (!semaVar && kalan.starts_with("///"))) {
    return yuzdeKacislariGecerli(kalan) ? std::optional<std::string>("") : std::nullopt;
  }
  kalan.remove_prefix(2);
  const std::size_t bolu = kalan.find('/');
  std::string_view yetki = kalan.substr(0, bolu);
  if (bolu != std::string_view::npos && !yuzdeKacislariGecerli(kalan.substr(bolu))) return std::nullopt;
  if (const std::size_t at = yetki.rfind('@'); at != std::string_view::npos) {
    if (!kullaniciBilgisiGecerli(yetki.substr(0, at))) return std::nullopt;
    yetki = yetki.substr(at + 1);
  }
  if (!std::all_of(yetki.begin(), yetki.end(), hostKarakteri) || !yuzdeKacislariGecerli(yetki)) return std::nullopt;
  std::string_view host = yetki;
  if (yetki.starts_with('[')) {
    const std::size_t kapanis = yetki.rfind(']');
    if (kapanis == std::string_view::npos || !portGecerli(yetki.substr(kapanis + 1))) return std::nullopt;
    host = yetki.substr(1, kapanis - 1);
  } else if (const std::size_t iki = yetki.rfind(':'); iki != std::string_view::npos) {
    if (!portGecerli(yetki.substr(iki))) return std::nullopt;
    host = yetki.substr(0, iki);
  }
  return std::string(host);
}

}  // namespace

bool yoneticiMi(std::string_view uzakAdres, std::optional<std::string_view> origin) {
  const auto ip = adresinIP(uzakAdres);
  const bool geriDonus = ip && (ip->is_v4() ? ip->to_v4().to_bytes()[0] == 127 : ip->to_v6().is_loopback());
  if (!geriDonus) return false;
  if (!origin || origin->empty()) return true;
  const auto ad = urlHostAdi(*origin);
  if (!ad) return false;
  constexpr std::array<std::string_view, 4> kYerelHostlar{"localhost", "127.0.0.1", "::1", masaustuSayfaHostu};
  return std::find(kYerelHostlar.begin(), kYerelHostlar.end(), *ad) != kYerelHostlar.end();
}

}  // namespace talvik
