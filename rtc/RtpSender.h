#pragma once
// The sending half of a transceiver: which forwarding track it carries, under which SSRC.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "rtc/rtcp/RtcpPacket.h"
#include "rtc/rtp/RtpPacket.h"

namespace rtc {

class LocalStaticRtpTrack;
class MediaTransport;

class RtpSender {
 public:
  explicit RtpSender(MediaTransport* transport);

  // Null once the track was removed. Safe from any thread.
  std::shared_ptr<LocalStaticRtpTrack> track() const;

  // Media thread only from here on.
  void setTrack(std::shared_ptr<LocalStaticRtpTrack> track);  // a new track gets a new SSRC
  bool everHadTrack() const { return everHadTrack_; }
  std::uint32_t ssrc() const { return ssrc_; }
  void send(std::span<const std::uint8_t> packet, const RtpHeader& h, std::int64_t nowUs);
  bool hasSent() const { return packets_ > 0; }
  SenderInfo senderInfo(std::int64_t nowUs, std::int64_t unixUs) const;
  void detachTransport() { transport_ = nullptr; }

 private:
  MediaTransport* transport_;
  mutable std::mutex mu_;  // guards track_ against readers on control threads
  std::shared_ptr<LocalStaticRtpTrack> track_;
  std::uint32_t ssrc_;
  bool everHadTrack_ = false;
  std::uint32_t packets_ = 0;
  std::uint32_t octets_ = 0;
  std::uint32_t lastTimestamp_ = 0;
  std::int64_t lastSentUs_ = 0;
};

}  // namespace rtc
