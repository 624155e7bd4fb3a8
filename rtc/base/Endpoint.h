#pragma once
// An IPv4 address and port, small enough to be a map key on the packet path.
#include <cstdint>
#include <string>

namespace rtc {

struct Endpoint {
  std::uint32_t ip = 0;  // host byte order
  std::uint16_t port = 0;

  std::uint64_t key() const { return (std::uint64_t{ip} << 16) | port; }
  bool operator==(const Endpoint&) const = default;
  std::string ipText() const;
  std::string toString() const;  // "a.b.c.d:port"
};

}  // namespace rtc
