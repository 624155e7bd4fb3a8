#pragma once
// A connection's incoming RTP streams by SSRC: a few places, searched in a bounded scan (the
// first place holds the usual only stream). A stream keeps its place while it has a sink; the
// others (SSRCs nobody wanted, tracks that ended) give it up to a new SSRC, the longest unused
// first, so a peer that invents SSRCs holds no more than the table. Media thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "rtc/RtpPacketSink.h"
#include "rtc/rtcp/ReceiveStatistics.h"

namespace rtc {

class InboundStreams {
 public:
  // An audio-only peer sends one SSRC, two while it replaces its track; the rest is room for the
  // SSRCs the peer sends that no section takes, so that they cannot push out a live stream.
  static constexpr std::size_t kMax = 4;

  struct Stream {
    std::uint32_t ssrc = 0;
    std::shared_ptr<RtpPacketSink> sink;
    ReceiveStatistics stats{48000};
    std::int64_t lastUs = 0;
    std::optional<std::uint32_t> askedInAnswer;  // under which answer its sink was decided
  };

  Stream* find(std::uint32_t ssrc) {
    for (std::size_t i = 0; i < size_; ++i)
      if (streams_[i].ssrc == ssrc) return &streams_[i];
    return nullptr;
  }
  // Whether a new SSRC would get a place (checked before its packet is decrypted).
  bool hasRoom() const;
  // The new stream, and the SSRC whose place it took, if any.
  std::pair<Stream*, std::optional<std::uint32_t>> add(std::uint32_t ssrc, std::int64_t nowUs);
  void forgetSink(const RtpPacketSink* sink);
  void clear();

  std::span<Stream> all() { return {streams_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::array<Stream, kMax> streams_;
  std::size_t size_ = 0;
};

}  // namespace rtc
