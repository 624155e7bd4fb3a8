/*
 * Brings a peer's address to one plain form and derives the counting keys and the log text from
 * it, so that the IPv4 and the IPv4-mapped spelling of one peer give the same key.
 */
#include "http/UzakAdres.h"

#include <algorithm>

namespace talvik {

namespace ip = boost::asio::ip;

ip::address yalinAdres(const ip::address& adres) {
  if (adres.is_v6() && adres.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, adres.to_v6());
  return adres;
}

std::string gonderenAnahtari(const ip::address& adres) {
  const auto a = yalinAdres(adres);
  return a.is_v4() ? a.to_string() : blokAnahtari(a, 64);
}

std::string blokAnahtari(const ip::address& adres, int onek) {
  const auto a = yalinAdres(adres);
  const auto sifirla = [onek](auto bayt) {
    for (int i = 0; i < static_cast<int>(bayt.size()); ++i) {
      const int kalan = onek - i * 8;
      // For onek 20, bytes 0 and 1 stay whole, byte 2 has 4 bits left and is masked with 0xF0, and
      // byte 3 becomes 0.
      bayt[i] &= kalan >= 8 ? 0xFF : kalan <= 0 ? 0 : static_cast<unsigned char>(0xFF << (8 - kalan));
    }
    return bayt;
  };
  const std::string ad = a.is_v4() ? ip::address_v4(sifirla(a.to_v4().to_bytes())).to_string()
                                   : ip::address_v6(sifirla(a.to_v6().to_bytes())).to_string();
  return ad + "/" + std::to_string(onek);
}

std::string UzakAdres::metin() const {
  const std::string host = ip_.to_string();
  return (ip_.is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(port_);
}

}  // namespace talvik
