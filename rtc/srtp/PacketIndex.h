#pragma once
// An SRTP stream's packet index: the rollover counter and sequence number of its highest packet so
// far. Sender and receiver guess a packet's 48-bit index from its 16-bit sequence number the same
// way, so they agree on the rollover counter without ever sending it.
#include <cstdint>

namespace rtc {

class PacketIndex {
 public:
  // The index nearest to the highest one so far that ends in `seq`.
  std::uint64_t estimate(std::uint16_t seq) const;
  std::uint64_t highest() const { return highest_; }
  void advance(std::uint64_t index) {
    if (index > highest_) highest_ = index;
  }

 private:
  std::uint64_t highest_ = 0;
};

}  // namespace rtc
