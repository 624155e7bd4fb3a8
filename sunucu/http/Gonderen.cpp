/*
 * Turns peer addresses into counting keys; unwrapping mapped addresses first gives an IPv4 peer
 * the same key on either socket family.
 */
#include "http/Gonderen.h"

#include <algorithm>

namespace talvik {

namespace ip = boost::asio::ip;

ip::address yalinAdres(const ip::address& adres) {
  if (adres.is_v6() && adres.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, adres.to_v6());
  return adres;
}

std::string gonderenAnahtari(const ip::address& adres) {
  const auto a = yalinAdres(adres);
  if (a.is_v4()) return a.to_string();
  auto bayt = a.to_v6().to_bytes();
  // 2001:db8::5 and 2001:db8::9 both become "2001:db8::/64".
  std::fill(bayt.begin() + 8, bayt.end(), 0);
  return ip::address_v6(bayt).to_string() + "/64";
}

}  // namespace talvik
