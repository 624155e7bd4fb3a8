/*
 * Counts what went out under one SSRC and extrapolates the RTP clock from the last packet when a
 * report is built.
 */
#include "rtc/rtcp/SendStatistics.h"

namespace rtc {

void SendStatistics::restart(std::uint32_t ssrc) {
  ssrc_ = ssrc;
  packets_ = octets_ = 0;
}

void SendStatistics::onSent(std::uint32_t payloadOctets, std::uint32_t rtpTimestamp, std::int64_t nowUs) {
  ++packets_;
  octets_ += payloadOctets;
  lastTimestamp_ = rtpTimestamp;
  lastSentUs_ = nowUs;
}

SenderInfo SendStatistics::senderInfo(std::int64_t nowUs, std::int64_t unixUs) const {
  SenderInfo info;
  // Read both clocks together, as receivers pair these timestamps. At 48000 Hz, 20000 µs since the
  // last packet adds 960.
  info.ntp = ntpFromUnixMicros(unixUs);
  // The RTP clock advanced since the last packet.
  info.rtpTimestamp = lastTimestamp_ + static_cast<std::uint32_t>((nowUs - lastSentUs_) * clockRate_ / 1'000'000);
  info.packetCount = packets_;
  info.octetCount = octets_;
  return info;
}

}  // namespace rtc
