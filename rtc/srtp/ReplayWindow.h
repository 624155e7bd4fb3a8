#pragma once
// One SRTP stream's packet index (rollover counter and sequence number) and the indices seen
// lately. Sender and receiver guess a packet's 48-bit index from its 16-bit sequence number the
// same way, so they agree on the rollover counter without ever sending it.
#include <array>
#include <cstdint>

namespace rtc {

class ReplayWindow {
 public:
  static constexpr std::uint64_t kSize = 1024;
  enum class Check { New, Seen, TooOld };

  // The index nearest to the highest one so far that ends in `seq`.
  std::uint64_t estimate(std::uint16_t seq) const;
  Check check(std::uint64_t index) const;
  void add(std::uint64_t index);

 private:
  bool seen(std::uint64_t index) const { return (seen_[(index % kSize) / 64] >> (index % 64)) & 1u; }

  std::uint64_t highest_ = 0;
  std::array<std::uint64_t, kSize / 64> seen_{};  // a ring: bit (index mod kSize)
};

}  // namespace rtc
