// Linux: getifaddrs.
#include "rtc/platform/HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdint>
#include <memory>

namespace rtc {

std::vector<std::string> hostAddresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  // Frees the list on every path out, even if emplace_back throws.
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
  std::vector<std::string> out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // The null test comes first because an interface without an address is listed with a null
    // ifa_addr.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const in_addr a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    const std::uint32_t h = ntohl(a.s_addr);
    const bool loopback = (h >> 24) == 127 || (i->ifa_flags & IFF_LOOPBACK);
    const bool linkLocal = (h >> 16) == 0xA9FE;  // 169.254.0.0/16
    if (loopback || linkLocal) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &a, text, sizeof text) != nullptr) out.emplace_back(text);
  }
  return out;
}

}  // namespace rtc
