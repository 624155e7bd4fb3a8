#pragma once
// An Endpoint as the system's IPv4 socket address, and back, and IPv4 text as the system reads it.
#include <cstdint>
#include <optional>
#include <string>

#include "rtc/base/Endpoint.h"
#include "rtc/platform/SystemSockets.h"

namespace rtc {

inline sockaddr_in toSocketAddress(const Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.ip);
  a.sin_port = htons(e.port);
  return a;
}

inline Endpoint fromSocketAddress(const sockaddr_in& a) { return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }

// A dotted IPv4 address in host byte order, read as the system reads it; none for anything else.
inline std::optional<std::uint32_t> ipv4FromText(const std::string& text) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

}  // namespace rtc
