#pragma once
// What a sender report says about one outgoing stream (RFC 3550 section 6.4.1): its SSRC and what
// went out under it. The stream's sender writes it, its connection's reports read it; media thread
// only.
#include <cstdint>

#include "rtc/rtcp/RtcpPacket.h"

namespace rtc {

class SendStatistics {
 public:
  SendStatistics(std::uint32_t ssrc, std::uint32_t clockRate) : ssrc_(ssrc), clockRate_(clockRate) {}

  std::uint32_t ssrc() const { return ssrc_; }
  // A stream starts again under `ssrc`, counted from nothing.
  void restart(std::uint32_t ssrc);
  void onSent(std::uint32_t payloadOctets, std::uint32_t rtpTimestamp, std::int64_t nowUs);
  bool hasSent() const { return packets_ > 0; }
  SenderInfo senderInfo(std::int64_t nowUs, std::int64_t unixUs) const;

 private:
  std::uint32_t ssrc_;
  std::uint32_t clockRate_;
  std::uint32_t packets_ = 0;
  std::uint32_t octets_ = 0;
  std::uint32_t lastTimestamp_ = 0;
  std::int64_t lastSentUs_ = 0;
};

}  // namespace rtc
