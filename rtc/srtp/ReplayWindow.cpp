/*
 * Tells new packet indices from repeated and outdated ones with a ring of bits behind the highest
 * index, which add slides forward.
 */
#include "rtc/srtp/ReplayWindow.h"

namespace rtc {

ReplayWindow::Check ReplayWindow::check(std::uint64_t index) const {
  const std::uint64_t highest = index_.highest();
  if (index > highest) return Check::New;
  if (highest - index >= kSize) return Check::TooOld;
  return seen(index) ? Check::Seen : Check::New;
}

void ReplayWindow::add(std::uint64_t index) {
  const std::uint64_t highest = index_.highest();
  if (index > highest) {
    // A jump of 1024 or more passes every slot, so all bits go.
    if (index - highest >= kSize) seen_.fill(0);
    else
      for (std::uint64_t i = highest + 1; i <= index; ++i) seen_[(i % kSize) / 64] &= ~(std::uint64_t{1} << (i % 64));
    index_.advance(index);
  }
  seen_[(index % kSize) / 64] |= std::uint64_t{1} << (index % 64);
}

}  // namespace rtc
