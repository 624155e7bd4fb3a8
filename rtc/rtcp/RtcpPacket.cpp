/*
 * Serialises sender and receiver reports in network layout and converts Unix time to NTP. Both
 * writers check the room for the whole packet before the first byte, so a return of 0 leaves the
 * buffer untouched.
 */
#include "rtc/rtcp/RtcpPacket.h"

namespace rtc {
namespace {

void writeHeader(std::uint8_t* p, std::uint8_t count, std::uint8_t type, std::size_t totalLength) {
  p[0] = static_cast<std::uint8_t>(0x80 | count);
  p[1] = type;
  // The length field counts 32-bit words minus one: 28 bytes give 6.
  writeU16(p + 2, static_cast<std::uint16_t>(totalLength / 4 - 1));
}

}  // namespace

std::size_t writeSenderReport(std::span<std::uint8_t> out, std::uint32_t ssrc, const SenderInfo& info) {
  constexpr std::size_t kLen = 28;
  if (out.size() < kLen) return 0;
  std::uint8_t* p = out.data();
  writeHeader(p, 0, kRtcpSenderReport, kLen);
  writeU32(p + 4, ssrc);
  writeU32(p + 8, static_cast<std::uint32_t>(info.ntp >> 32));
  writeU32(p + 12, static_cast<std::uint32_t>(info.ntp));
  writeU32(p + 16, info.rtpTimestamp);
  writeU32(p + 20, info.packetCount);
  writeU32(p + 24, info.octetCount);
  return kLen;
}

std::size_t writeReceiverReport(std::span<std::uint8_t> out, std::uint32_t ssrc, std::span<const ReportBlock> blocks) {
  // The header's count field has five bits, so blocks past the 31st are dropped.
  if (blocks.size() > 31) blocks = blocks.first(31);
  const std::size_t len = 8 + 24 * blocks.size();
  if (out.size() < len) return 0;
  std::uint8_t* p = out.data();
  writeHeader(p, static_cast<std::uint8_t>(blocks.size()), kRtcpReceiverReport, len);
  writeU32(p + 4, ssrc);
  p += 8;
  for (const ReportBlock& b : blocks) {
    writeU32(p, b.ssrc);
    p[4] = b.fractionLost;
    // Keeps the low 24 bits of the two's complement value: -1 goes out as 0xFFFFFF.
    writeU24(p + 5, static_cast<std::uint32_t>(b.cumulativeLost) & 0xFFFFFF);
    writeU32(p + 8, b.extendedHighestSequence);
    writeU32(p + 12, b.jitter);
    writeU32(p + 16, b.lastSenderReport);
    writeU32(p + 20, b.delaySinceLastSenderReport);
    p += 24;
  }
  return len;
}

std::uint64_t ntpFromUnixMicros(std::int64_t us) {
  constexpr std::uint64_t kUnixToNtpSeconds = 2208988800ull;
  const std::uint64_t seconds = static_cast<std::uint64_t>(us / 1000000) + kUnixToNtpSeconds;
  // The remainder is below 2^20, so the shift fits 64 bits; 500000 µs becomes 0x80000000, half a
  // second.
  const std::uint64_t fraction = (static_cast<std::uint64_t>(us % 1000000) << 32) / 1000000;
  return (seconds << 32) | fraction;
}

}  // namespace rtc
