#include "cekirdek/UzakAdres.h"

#include "metin/Bicim.h"

namespace talvik {

namespace ip = boost::asio::ip;

std::optional<std::string_view> adresinHostu(std::string_view adres) {
  if (adres.starts_with('[')) {
    const std::size_t kapanis = adres.find(']');
    if (kapanis == std::string_view::npos || kapanis + 1 >= adres.size() || adres[kapanis + 1] != ':') return std::nullopt;
    return adres.substr(1, kapanis - 1);
  }
  const std::size_t iki = adres.rfind(':');
  if (iki == std::string_view::npos) return std::nullopt;
  const std::string_view host = adres.substr(0, iki);
  if (host.find_first_of(":[]") != std::string_view::npos) return std::nullopt;
  return host;
}

std::optional<ip::address> adresinIP(std::string_view uzakAdres) {
  const auto host = adresinHostu(uzakAdres);
  if (!host) return std::nullopt;
  boost::system::error_code ec;
  auto adres = ip::make_address(std::string(*host), ec);
  if (ec) return std::nullopt;
  if (adres.is_v6() && adres.to_v6().is_v4_mapped()) adres = ip::make_address_v4(ip::v4_mapped, adres.to_v6());
  return adres;
}

std::string gondereninAnahtari(std::string_view uzakAdres) {
  const auto adres = adresinIP(uzakAdres);
  if (!adres) return std::string(uzakAdres);
  if (adres->is_v4()) return adres->to_string();
  auto bayt = adres->to_v6().to_bytes();
  std::fill(bayt.begin() + 8, bayt.end(), 0);
  return ip::address_v6(bayt).to_string() + "/64";
}

}  // namespace talvik
