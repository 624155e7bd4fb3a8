#pragma once
// RTCP packets we write (sender and receiver reports) and a walk over a compound packet we read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rtc/base/ByteOrder.h"

namespace rtc {

enum RtcpType : std::uint8_t {
  kRtcpSenderReport = 200,
  kRtcpReceiverReport = 201,
  kRtcpSourceDescription = 202,
  kRtcpBye = 203,
  kRtcpTransportFeedback = 205,
  kRtcpPayloadFeedback = 206,
};

struct ReportBlock {
  std::uint32_t ssrc = 0;
  std::uint8_t fractionLost = 0;
  std::int32_t cumulativeLost = 0;
  std::uint32_t extendedHighestSequence = 0;
  std::uint32_t jitter = 0;
  std::uint32_t lastSenderReport = 0;
  std::uint32_t delaySinceLastSenderReport = 0;  // units of 1/65536 s
};

struct SenderInfo {
  std::uint64_t ntp = 0;
  std::uint32_t rtpTimestamp = 0;
  std::uint32_t packetCount = 0;
  std::uint32_t octetCount = 0;
};

// Each returns the written length, 0 when `out` is too small.
std::size_t writeSenderReport(std::span<std::uint8_t> out, std::uint32_t ssrc, const SenderInfo& info);
std::size_t writeReceiverReport(std::span<std::uint8_t> out, std::uint32_t ssrc, std::span<const ReportBlock> blocks);

struct RtcpView {
  std::uint8_t countOrFormat = 0;
  std::uint8_t type = 0;
  std::span<const std::uint8_t> body;  // after the 4-byte common header
};

// Calls f(RtcpView) for each packet of a compound packet; false when it is malformed.
template <class F>
bool forEachRtcp(std::span<const std::uint8_t> data, F&& f) {
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (data.size() - pos < 4 || (data[pos] & 0xC0) != 0x80) return false;
    const std::size_t len = 4u * (readU16(data.data() + pos + 2) + 1u);
    if (len > data.size() - pos) return false;
    f(RtcpView{static_cast<std::uint8_t>(data[pos] & 0x1F), data[pos + 1], data.subspan(pos + 4, len - 4)});
    pos += len;
  }
  return pos > 0;
}

// NTP time (RFC 3550 section 4) from microseconds since the Unix epoch.
std::uint64_t ntpFromUnixMicros(std::int64_t us);

}  // namespace rtc
