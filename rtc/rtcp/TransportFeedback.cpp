/*
 * Records packet arrivals in a ring and turns them into transport-wide feedback packets. onPacket
 * widens each 16-bit number to 64 bits and files it by its remainder; build walks from
 * nextToReport_ towards highest_, at most kMaxPerFeedback numbers at a time. A long backlog
 * therefore takes several calls, until one returns 0.
 */
#include "rtc/rtcp/TransportFeedback.h"

#include <algorithm>

#include "rtc/base/ByteOrder.h"
#include "rtc/rtcp/RtcpPacket.h"

namespace rtc {
namespace {

constexpr std::int64_t kTickUs = 250;
constexpr std::int64_t kReferenceUs = 64000;

}  // namespace

void TransportFeedback::onPacket(std::uint16_t transportSequence, std::int64_t arrivalUs) {
  std::int64_t ext = transportSequence;
  // The signed 16-bit difference picks the nearest candidate: with highest_ at 65535, an incoming
  // 1 becomes 65537 and 65534 stays 65534.
  if (highest_ >= 0) ext = highest_ + static_cast<std::int16_t>(transportSequence - static_cast<std::uint16_t>(highest_));
  if (ext < 0 || (nextToReport_ >= 0 && ext < nextToReport_)) return;  // too late to report
  if (nextToReport_ < 0) nextToReport_ = ext;
  highest_ = std::max(highest_, ext);
  // The stored number tells this packet from one 1024 earlier that used the same slot.
  slot(ext) = Slot{ext, arrivalUs};
}

std::size_t TransportFeedback::build(std::uint32_t senderSsrc, std::uint32_t mediaSsrc, std::span<std::uint8_t> out) {
  if (nextToReport_ < 0 || nextToReport_ > highest_) return 0;
  // Skip what fell out of the window.
  nextToReport_ = std::max(nextToReport_, highest_ - static_cast<std::int64_t>(window_.size()) + 1);
  while (nextToReport_ <= highest_ && slot(nextToReport_).sequence != nextToReport_) ++nextToReport_;
  if (nextToReport_ > highest_) return 0;
  const std::int64_t base = nextToReport_;
  const std::int64_t count = std::min<std::int64_t>(highest_ - base + 1, kMaxPerFeedback);
  const std::size_t chunks = static_cast<std::size_t>((count + 6) / 7);
  // Worst case of two delta bytes per packet plus three of padding, so the writes below need no
  // further checks. Failing here keeps the arrivals for a later call.
  if (out.size() < 20 + 2 * chunks + 2 * static_cast<std::size_t>(count) + 3) return 0;

  std::uint8_t* p = out.data();
  const std::int64_t reference = slot(base).arrivalUs / kReferenceUs;
  p[1] = kRtcpTransportFeedback;
  writeU32(p + 4, senderSsrc);
  writeU32(p + 8, mediaSsrc);
  writeU16(p + 12, static_cast<std::uint16_t>(base));
  writeU16(p + 14, static_cast<std::uint16_t>(count));
  writeU24(p + 16, static_cast<std::uint32_t>(reference) & 0xFFFFFF);
  p[19] = feedbackCount_++;

  // Two-bit status vector chunks, seven packets each; deltas follow all chunks.
  std::uint8_t* chunk = p + 20;
  std::uint8_t* delta = chunk + 2 * chunks;
  // One reference unit is 256 ticks. An arrival at 130000 µs gives reference 2, thus 512 ticks,
  // and a first delta of 520 - 512 = 8.
  std::int64_t previousTicks = reference * (kReferenceUs / kTickUs);
  for (std::size_t c = 0; c < chunks; ++c) {
    std::uint16_t bits = 0xC000;
    for (int k = 0; k < 7; ++k) {
      const std::int64_t seq = base + static_cast<std::int64_t>(c) * 7 + k;
      std::uint16_t symbol = 0;
      // Numbers that never arrived, or lie past the end, keep symbol 0 and get no delta.
      if (seq < base + count && slot(seq).sequence == seq) {
        const std::int64_t ticks = slot(seq).arrivalUs / kTickUs;
        const std::int64_t d = ticks - previousTicks;
        previousTicks = ticks;
        if (d >= 0 && d <= 255) {
          symbol = 1;
          *delta++ = static_cast<std::uint8_t>(d);
        } else {
          // Long gaps, and negative steps from reordered arrivals, need a signed 16-bit delta.
          symbol = 2;
          writeU16(delta, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(d, -32768, 32767))));
          delta += 2;
        }
      }
      bits |= static_cast<std::uint16_t>(symbol << (2 * (6 - k)));
    }
    writeU16(chunk + 2 * c, bits);
  }
  std::size_t len = static_cast<std::size_t>(delta - p);
  const std::size_t padding = (4 - len % 4) % 4;
  for (std::size_t i = 0; i < padding; ++i) p[len + i] = 0;
  // The last padding byte holds the padding length: 29 bytes get three more, ending in 3.
  if (padding) p[len + padding - 1] = static_cast<std::uint8_t>(padding);
  len += padding;
  p[0] = static_cast<std::uint8_t>(0x80 | (padding ? 0x20 : 0) | 15);
  writeU16(p + 2, static_cast<std::uint16_t>(len / 4 - 1));
  // Gaps count as reported too; onPacket drops such a packet if it arrives later.
  nextToReport_ = base + count;
  return len;
}

}  // namespace rtc
