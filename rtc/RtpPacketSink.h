#pragma once
// Where a connection's incoming RTP packets of one stream go, on the media thread: unprotected,
// and parsed into their header.
#include <cstdint>
#include <span>

#include "rtc/rtp/RtpPacket.h"

namespace rtc {

class RtpPacketSink {
 public:
  virtual ~RtpPacketSink() = default;
  virtual void deliver(std::span<const std::uint8_t> packet, const RtpHeader& h) = 0;
};

}  // namespace rtc
