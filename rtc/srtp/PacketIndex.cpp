#include "rtc/srtp/PacketIndex.h"

namespace rtc {

std::uint64_t PacketIndex::estimate(std::uint16_t seq) const {
  constexpr std::uint32_t kHalf = 0x8000;
  const std::int64_t roc = static_cast<std::int64_t>(highest_ >> 16);
  const std::uint32_t last = highest_ & 0xFFFF;
  std::int64_t v = roc;
  if (last < kHalf) {
    if (seq > last + kHalf) v = roc - 1;  // a late packet from before the last wrap
  } else if (last - kHalf > seq) {
    v = roc + 1;  // the sequence number wrapped
  }
  // Before the first wrap there is no earlier counter: a far jump is a jump forward.
  if (v < 0) v = 0;
  return (static_cast<std::uint64_t>(v) << 16) | seq;
}

}  // namespace rtc
