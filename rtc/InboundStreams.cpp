/*
 * Manages a fixed table whose first size_ places are in use; a full table reuses only places
 * without a sink.
 */
#include "rtc/InboundStreams.h"

namespace rtc {

bool InboundStreams::hasRoom() const {
  if (size_ < kMax) return true;
  for (const auto& s : streams_)
    if (!s.sink) return true;
  return false;
}

// Does not look for an existing entry, so call find first. A reused place keeps its address: older
// pointers to it now see the new stream.
std::pair<InboundStreams::Stream*, std::optional<std::uint32_t>> InboundStreams::add(std::uint32_t ssrc,
                                                                                   std::int64_t nowUs) {
  std::optional<std::uint32_t> displaced;
  Stream* place = nullptr;
  if (size_ < kMax) {
    place = &streams_[size_++];
  } else {
    for (auto& s : streams_)
      if (!s.sink && (!place || s.lastUs < place->lastUs)) place = &s;
    if (!place) return {nullptr, std::nullopt};
    displaced = place->ssrc;
  }
  *place = Stream{ssrc, nullptr, ReceiveStatistics(48000), nowUs, std::nullopt};
  return {place, displaced};
}

void InboundStreams::forgetSink(const RtpPacketSink* sink) {
  for (std::size_t i = 0; i < size_; ++i)
    if (streams_[i].sink.get() == sink) streams_[i].sink.reset();
}

void InboundStreams::clear() {
  // Overwriting each place also releases its share of the sink.
  for (std::size_t i = 0; i < size_; ++i) streams_[i] = Stream{};
  size_ = 0;
}

}  // namespace rtc
