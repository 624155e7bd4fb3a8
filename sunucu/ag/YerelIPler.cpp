#include "ag/YerelIPler.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

namespace talvik {

std::vector<std::string> yerelIPler() {
  ifaddrs* liste = nullptr;
  if (::getifaddrs(&liste) != 0) return {};
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> sahip(liste, &::freeifaddrs);
  std::vector<std::string> sonuc;
  for (const ifaddrs* a = liste; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_netmask == nullptr) continue;
    in_addr v4{};
    if (a->ifa_addr->sa_family == AF_INET) {
      v4 = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
      if (!IN6_IS_ADDR_V4MAPPED(&v6)) continue;
      std::memcpy(&v4, v6.s6_addr + 12, 4);
    } else {
      continue;
    }
    const uint32_t h = ntohl(v4.s_addr);
    const bool loopback = (h >> 24) == 127;
    const bool linkLocal = (h >> 16) == 0xA9FE;  // 169.254.0.0/16
    if (loopback || linkLocal) continue;
    char metin[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &v4, metin, sizeof metin) != nullptr) sonuc.emplace_back(metin);
  }
  return sonuc;
}

}  // namespace talvik
