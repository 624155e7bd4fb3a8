/*
 * Classifies IP addresses, splits and joins host and port, and resolves names within a deadline,
 * keeping no state between calls. Text becomes an address in adresOku, which the private and IPv6
 * tests share. Both udpBagla and DisIP get their addresses from adresleriCoz, and yerelIPHedefe
 * reads the local end of a socket that udpBagla connected.
 */
#include "ag/Adres.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>

namespace talvik {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

std::optional<asio::ip::address> adresOku(std::string_view metin) {
  boost::system::error_code ec;
  auto a = asio::ip::make_address(std::string(metin), ec);
  if (ec) return std::nullopt;
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  return a;
}

bool agda(std::uint32_t ip, std::uint32_t ag, int onEk) {
  const std::uint32_t maske = onEk == 0 ? 0 : ~std::uint32_t{0} << (32 - onEk);
  return (ip & maske) == (ag & maske);
}

// The shared address space of carrier-grade NAT (RFC 6598).
constexpr std::uint32_t kCgnatAgi = 0x64400000;  // 100.64.0.0
constexpr int kCgnatOnEki = 10;

bool ozelV4(std::uint32_t ip) {
  return agda(ip, 0x0A000000, 8) || agda(ip, 0xAC100000, 12) || agda(ip, 0xC0A80000, 16) ||  // RFC 1918
         agda(ip, 0x7F000000, 8) || agda(ip, 0xA9FE0000, 16) || ip == 0 || agda(ip, kCgnatAgi, kCgnatOnEki);
}

bool ozelV6(const asio::ip::address_v6& a) {
  const auto b = a.to_bytes();
  // Masking the lowest bit accepts both 0xFC and 0xFD as first byte, the unique local range
  // fc00::/7.
  return (b[0] & 0xFE) == 0xFC || a.is_loopback() || a.is_link_local() || a.is_unspecified();
}

}  // namespace

bool ozelIP(std::string_view ip) {
  const auto a = adresOku(ip);
  if (!a) return false;
  return a->is_v4() ? ozelV4(a->to_v4().to_uint()) : ozelV6(a->to_v6());
}

std::optional<std::pair<std::string, std::string>> hostPortAyir(std::string_view adr) {
  std::string_view host, port;
  if (adr.starts_with('[')) {
    const auto kapanis = adr.find(']');
    // When ']' is the last character, substr starts exactly at the end and gives an empty text
    // instead of throwing, so "[::1]" does not split.
    if (kapanis == std::string_view::npos || adr.substr(kapanis + 1, 1) != ":") return std::nullopt;
    host = adr.substr(1, kapanis - 1);
    port = adr.substr(kapanis + 2);
  } else {
    const auto iki = adr.find(':');
    // A second colon means a bare IPv6 address, whose last group must not be taken for a port. The
    // port text itself is not checked here: "host:" splits with an empty port.
    if (iki == std::string_view::npos || adr.find(':', iki + 1) != std::string_view::npos) return std::nullopt;
    host = adr.substr(0, iki);
    port = adr.substr(iki + 1);
  }
  return std::pair{std::string(host), std::string(port)};
}

std::string hostPortBirlestir(std::string_view host, int port) {
  const std::string p = std::to_string(port);
  if (host.find(':') != std::string_view::npos) return "[" + std::string(host) + "]:" + p;
  return std::string(host) + ":" + p;
}

std::string adresPortlu(std::string_view adr, int port) {
  if (hostPortAyir(adr)) return std::string(adr);
  return hostPortBirlestir(adr, port);
}

bool ipv6Mi(std::string_view ip) {
  const auto a = adresOku(ip);
  return a && a->is_v6();
}

Sonuc<Adresler> sistemCozucusu(const std::string& host) {
  asio::io_context io;
  boost::system::error_code ec;
  const auto sonuclar = udp::resolver(io).resolve(host, "0", ec);
  if (ec) return hata(host + " çözülemedi: " + ec.message());
  Adresler adresler;
  for (const auto& s : sonuclar) adresler.push_back(s.endpoint().address());
  return adresler;
}

Sonuc<Adresler> adresleriCoz(const Baglam& b, const std::string& host, const AdCozucu& cozucu) {
  if (const auto a = adresOku(host)) return Adresler{*a};
  // The lambda holds copies of host and cozucu because the lookup may still be running after this
  // function has returned.
  auto sonuc = sinirliCalistir<Sonuc<Adresler>>(b, [host, cozucu] { return cozucu(host); });
  if (!sonuc) return hata(host + " çözülemedi: süre doldu");
  // An empty outer result meant the deadline; what remains is the lookup's own result, addresses
  // or error.
  return std::move(*sonuc);
}

Sonuc<udp::socket> udpBagla(const Baglam& b, asio::io_context& io, const std::string& host, const std::string& port) {
  std::uint16_t p = 0;
  const auto [son, hk] = std::from_chars(port.data(), port.data() + port.size(), p);
  // Refuses an empty text, trailing characters ("80x") and values that do not fit 16 bits
  // ("65536").
  if (hk != std::errc() || son != port.data() + port.size()) return hata(port + " geçerli bir port değil");
  const auto adresler = adresleriCoz(b, host);
  if (!adresler) return adresler.hata();
  const auto v4 = std::find_if(adresler->begin(), adresler->end(), [](const auto& a) { return a.is_v4(); });
  if (v4 == adresler->end()) return hata(host + " için IPv4 adresi yok");
  boost::system::error_code ec;
  udp::socket s(io);
  s.open(udp::v4(), ec);
  if (!ec) s.connect(udp::endpoint(*v4, p), ec);
  if (ec) return hata(host + " adresine yol yok: " + ec.message());
  return s;
}

Sonuc<std::string> yerelIPHedefe(const Baglam& b, std::string_view host) {
  auto hp = hostPortAyir(host);
  // Joining and splitting again gives a bare host the port 80 and handles a bare IPv6 address too,
  // since the join adds the brackets that the split needs.
  if (!hp) hp = hostPortAyir(hostPortBirlestir(host, 80));
  asio::io_context io;
  auto s = udpBagla(b, io, hp->first, hp->second);
  if (!s) return s.hata();
  boost::system::error_code ec;
  const auto yerel = s->local_endpoint(ec);
  if (ec) return hata(ec.message());
  return yerel.address().to_string();
}

std::string DisIP(const AgDurum& d, const Baglam& b) {
  if (d.Public.empty() || d.CGNAT) return {};
  const auto hp = hostPortAyir(d.Public);
  if (!hp) return {};
  // Public may hold a name from the manual setting, so it is resolved; the first IPv4 address that
  // is not private wins.
  const auto adresler = adresleriCoz(b, hp->first);
  if (!adresler) return {};
  for (const auto& a : *adresler) {
    if (a.is_v4() && !ozelIP(a.to_string())) return a.to_string();
  }
  return {};
}

}  // namespace talvik
