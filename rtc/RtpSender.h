#pragma once
// The sending half of a transceiver: which forwarding track it carries, under which SSRC, through
// which connection. What it sent is counted for that connection's sender reports.
#include <cstdint>
#include <memory>
#include <span>

#include "rtc/rtcp/SendStatistics.h"
#include "rtc/rtp/RtpPacket.h"

namespace rtc {

class LocalStaticRtpTrack;
class MediaTransport;

class RtpSender : public std::enable_shared_from_this<RtpSender> {
 public:
  // Sends through `transport`, which must outlive every send.
  explicit RtpSender(MediaTransport& transport);

  // Media thread only.
  const std::shared_ptr<LocalStaticRtpTrack>& track() const { return track_; }  // null once removed
  void setTrack(std::shared_ptr<LocalStaticRtpTrack> track);  // a new track gets a new SSRC
  bool everHadTrack() const { return everHadTrack_; }
  std::uint32_t ssrc() const { return statistics_.ssrc(); }
  void send(std::span<const std::uint8_t> packet, const RtpHeader& h, std::int64_t nowUs);
  // For the transport's sender reports while the sender carries a track; keeps the sender alive.
  std::shared_ptr<const SendStatistics> statistics() const { return {shared_from_this(), &statistics_}; }

 private:
  MediaTransport& transport_;
  // Beside the transport, in the sender's first cache line: a fan-out touches both for every
  // receiver, and one object per receiver misses the cache once, not twice.
  SendStatistics statistics_;
  std::shared_ptr<LocalStaticRtpTrack> track_;
  bool everHadTrack_ = false;
};

}  // namespace rtc
