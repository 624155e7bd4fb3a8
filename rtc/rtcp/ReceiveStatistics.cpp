/*
 * Gathers what one incoming stream's report block needs. Arrivals feed a 16-bit sequence extended
 * by wrap cycles and a smoothed jitter, while sender reports leave the timing used for round-trip
 * measurement. Building a block reads both and then moves the interval baseline, so a second call
 * straight after it sees an empty interval.
 */
#include "rtc/rtcp/ReceiveStatistics.h"

#include <algorithm>
#include <cstdlib>

namespace rtc {

void ReceiveStatistics::onPacket(std::uint16_t sequence, std::uint32_t rtpTimestamp, std::int64_t nowUs) {
  const std::int64_t arrival = nowUs * clockRate_ / 1000000;
  const std::int64_t transit = arrival - rtpTimestamp;
  if (received_ == 0) {
    baseSequence_ = sequence;
    maxSequence_ = sequence;
  } else {
    // Distance modulo 65536: from 65535 to 2 it is 3, so the packet is newer, and 2 < 65535 adds a
    // cycle. Duplicates and late packets leave the maximum alone but still count as received.
    const auto ahead = static_cast<std::uint16_t>(sequence - maxSequence_);
    if (ahead != 0 && ahead < 0x8000) {
      if (sequence < maxSequence_) cycles_ += 0x10000;
      maxSequence_ = sequence;
    }
    const double d = static_cast<double>(std::llabs(transit - lastTransit_));
    jitter_ += (d - jitter_) / 16.0;
  }
  lastTransit_ = transit;
  ++received_;
}

void ReceiveStatistics::onSenderReport(std::uint64_t ntp, std::int64_t nowUs) {
  lastSenderReport_ = static_cast<std::uint32_t>(ntp >> 16);
  lastSenderReportAtUs_ = nowUs;
}

ReportBlock ReceiveStatistics::reportBlock(std::uint32_t ssrc, std::int64_t nowUs) {
  ReportBlock b;
  b.ssrc = ssrc;
  b.extendedHighestSequence = cycles_ + maxSequence_;
  const std::uint32_t expected = b.extendedHighestSequence - baseSequence_ + 1;
  // Signed, because duplicates can push received_ above expected; the field on the wire holds 24
  // signed bits.
  const std::int64_t lost = static_cast<std::int64_t>(expected) - received_;
  b.cumulativeLost = static_cast<std::int32_t>(std::clamp<std::int64_t>(lost, -0x800000, 0x7FFFFF));
  const std::uint32_t expectedInterval = expected - expectedPrior_;
  const std::uint32_t receivedInterval = received_ - receivedPrior_;
  const std::int64_t lostInterval = static_cast<std::int64_t>(expectedInterval) - receivedInterval;
  // 100 expected and 90 received give (10 << 8) / 100 = 25.
  if (expectedInterval > 0 && lostInterval > 0)
    b.fractionLost = static_cast<std::uint8_t>(std::min<std::int64_t>(255, (lostInterval << 8) / expectedInterval));
  expectedPrior_ = expected;
  receivedPrior_ = received_;
  b.jitter = static_cast<std::uint32_t>(jitter_);
  if (lastSenderReportAtUs_ != 0) {
    b.lastSenderReport = lastSenderReport_;
    b.delaySinceLastSenderReport = static_cast<std::uint32_t>((nowUs - lastSenderReportAtUs_) * 65536 / 1000000);
  }
  return b;
}

}  // namespace rtc
