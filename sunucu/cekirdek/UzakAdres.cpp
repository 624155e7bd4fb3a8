/*
 * Works in steps, each function building on the one before: the host's text, the address parsed
 * from it, then the key its sender is counted under.
 */
#include "cekirdek/UzakAdres.h"

#include "http/Gonderen.h"
#include "metin/Bicim.h"

namespace talvik {

namespace ip = boost::asio::ip;

std::optional<std::string_view> adresinHostu(std::string_view adres) {
  if (adres.starts_with('[')) {
    const std::size_t kapanis = adres.find(']');
    // "[::1]:80" passes and gives "::1"; "[::1]" and "[::1]80" give none.
    if (kapanis == std::string_view::npos || kapanis + 1 >= adres.size() || adres[kapanis + 1] != ':') return std::nullopt;
    return adres.substr(1, kapanis - 1);
  }
  const std::size_t iki = adres.rfind(':');
  if (iki == std::string_view::npos) return std::nullopt;
  const std::string_view host = adres.substr(0, iki);
  // A bare "::1" splits at its last colon and leaves ":", refused here instead of passing as a
  // host with port 1.
  if (host.find_first_of(":[]") != std::string_view::npos) return std::nullopt;
  return host;
}

std::optional<ip::address> adresinIP(std::string_view uzakAdres) {
  const auto host = adresinHostu(uzakAdres);
  if (!host) return std::nullopt;
  boost::system::error_code ec;
  auto adres = ip::make_address(std::string(*host), ec);
  if (ec) return std::nullopt;
  return yalinAdres(adres);
}

std::string gondereninAnahtari(std::string_view uzakAdres) {
  const auto adres = adresinIP(uzakAdres);
  return adres ? gonderenAnahtari(*adres) : std::string(uzakAdres);
}

}  // namespace talvik
