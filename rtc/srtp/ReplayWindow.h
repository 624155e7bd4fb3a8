#pragma once
// A received SRTP stream's packet index and the indices seen lately.
#include <array>
#include <cstdint>

#include "rtc/srtp/PacketIndex.h"

namespace rtc {

class ReplayWindow {
 public:
  static constexpr std::uint64_t kSize = 1024;
  enum class Check { New, Seen, TooOld };

  std::uint64_t estimate(std::uint16_t seq) const { return index_.estimate(seq); }
  Check check(std::uint64_t index) const;
  void add(std::uint64_t index);

 private:
  bool seen(std::uint64_t index) const { return (seen_[(index % kSize) / 64] >> (index % 64)) & 1u; }

  PacketIndex index_;
  std::array<std::uint64_t, kSize / 64> seen_{};  // a ring: bit (index mod kSize)
};

}  // namespace rtc
