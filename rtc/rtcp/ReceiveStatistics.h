#pragma once
// What a receiver report says about one incoming stream (RFC 3550 section 6.4.1, appendix A).
#include <cstdint>

#include "rtc/rtcp/RtcpPacket.h"

namespace rtc {

class ReceiveStatistics {
 public:
  explicit ReceiveStatistics(std::uint32_t clockRate) : clockRate_(clockRate) {}

  void onPacket(std::uint16_t sequence, std::uint32_t rtpTimestamp, std::int64_t nowUs);
  void onSenderReport(std::uint64_t ntp, std::int64_t nowUs);
  bool hasPackets() const { return received_ > 0; }
  // Also starts the next reporting interval.
  ReportBlock reportBlock(std::uint32_t ssrc, std::int64_t nowUs);

 private:
  std::uint32_t clockRate_;
  std::uint32_t received_ = 0;
  std::uint32_t baseSequence_ = 0;
  std::uint16_t maxSequence_ = 0;
  std::uint32_t cycles_ = 0;
  std::uint32_t expectedPrior_ = 0;
  std::uint32_t receivedPrior_ = 0;
  double jitter_ = 0;
  std::int64_t lastTransit_ = 0;
  std::uint32_t lastSenderReport_ = 0;
  std::int64_t lastSenderReportAtUs_ = 0;
};

}  // namespace rtc
