#pragma once
// Where a connection's outgoing datagrams go: the shared UDP socket, or memory in tests.
#include <cstdint>
#include <span>

#include "rtc/base/Endpoint.h"

namespace rtc {

class DatagramSink {
 public:
  virtual ~DatagramSink() = default;
  virtual void sendDatagram(std::span<const std::uint8_t> data, const Endpoint& to) = 0;
};

}  // namespace rtc
