#include "rtc/srtp/ReplayWindow.h"

namespace rtc {

std::uint64_t ReplayWindow::estimate(std::uint16_t seq) const {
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

ReplayWindow::Check ReplayWindow::check(std::uint64_t index) const {
  if (index > highest_) return Check::New;
  if (highest_ - index >= kSize) return Check::TooOld;
  return seen(index) ? Check::Seen : Check::New;
}

void ReplayWindow::add(std::uint64_t index) {
  if (index > highest_) {
    if (index - highest_ >= kSize) seen_.fill(0);
    else
      for (std::uint64_t i = highest_ + 1; i <= index; ++i) seen_[(i % kSize) / 64] &= ~(std::uint64_t{1} << (i % 64));
    highest_ = index;
  }
  seen_[(index % kSize) / 64] |= std::uint64_t{1} << (index % 64);
}

}  // namespace rtc
