#pragma once
// Transport-wide congestion control feedback (draft-holmer-rmcat-transport-wide-cc-extensions-01):
// records when each transport-wide sequence number arrived and reports them back in batches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rtc {

class TransportFeedback {
 public:
  void onPacket(std::uint16_t transportSequence, std::int64_t arrivalUs);
  // One feedback packet for everything since the last one; returns 0 when nothing arrived.
  std::size_t build(std::uint32_t senderSsrc, std::uint32_t mediaSsrc, std::span<std::uint8_t> out);

  static constexpr std::size_t kMaxPerFeedback = 256;

 private:
  struct Slot {
    std::int64_t sequence = -1;
    std::int64_t arrivalUs = 0;
  };
  Slot& slot(std::int64_t sequence) { return window_[static_cast<std::size_t>(sequence) % window_.size()]; }

  std::array<Slot, 1024> window_{};
  std::int64_t highest_ = -1;   // extended sequence numbers
  std::int64_t nextToReport_ = -1;
  std::uint8_t feedbackCount_ = 0;
};

}  // namespace rtc
