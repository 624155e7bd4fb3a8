// Windows: GetAdaptersAddresses, which lists the IPv4 unicast addresses of every adapter.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdint>
#include <vector>

#include "rtc/platform/HostAddresses.h"

namespace rtc {

std::vector<std::string> hostAddresses() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // A first guess. When it is too small, the call writes the needed size back here, and the next
  // attempt resizes the buffer to that.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Starts as "overflow" so that the loop runs at least once.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls; a few tries are enough.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return {};
  std::vector<std::string> out;
  // The entries and the addresses they point to lie inside buffer, so it must stay unchanged
  // during the walk.
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    // An adapter can hold several addresses, and each one that passes the filters is listed.
    for (auto* u = adapter->FirstUnicastAddress; u; u = u->Next) {
      if (u->Address.lpSockaddr == nullptr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      const auto* a = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
      const std::uint32_t h = ntohl(a->sin_addr.s_addr);
      const bool loopback = (h >> 24) == 127;
      const bool linkLocal = (h >> 16) == 0xA9FE;  // 169.254.0.0/16
      if (loopback || linkLocal) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr) out.emplace_back(text);
    }
  }
  return out;
}

}  // namespace rtc
