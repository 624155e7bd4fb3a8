#include "rtc/RtpSender.h"

#include "rtc/MediaTransport.h"
#include "rtc/base/Random.h"

namespace rtc {

RtpSender::RtpSender(MediaTransport* transport) : transport_(transport), ssrc_(randomU32()) {}

std::shared_ptr<LocalStaticRtpTrack> RtpSender::track() const {
  std::lock_guard lock(mu_);
  return track_;
}

void RtpSender::setTrack(std::shared_ptr<LocalStaticRtpTrack> track) {
  if (track) {
    // A browser tells streams apart by SSRC: a new track on a used sender must not look like the old one.
    if (everHadTrack_) ssrc_ = randomU32();
    everHadTrack_ = true;
    packets_ = octets_ = 0;
  }
  std::lock_guard lock(mu_);
  track_ = std::move(track);
}

void RtpSender::send(std::span<const std::uint8_t> packet, const RtpHeader& h, std::int64_t nowUs) {
  if (transport_ == nullptr || !transport_->sendRtp(ssrc_, packet, h)) return;
  // What went out is what our sender reports count.
  ++packets_;
  octets_ += static_cast<std::uint32_t>(packet.size() - h.payloadOffset);
  lastTimestamp_ = h.timestamp;
  lastSentUs_ = nowUs;
}

SenderInfo RtpSender::senderInfo(std::int64_t nowUs, std::int64_t unixUs) const {
  SenderInfo info;
  info.ntp = ntpFromUnixMicros(unixUs);
  // The RTP clock (48 kHz) advanced since the last packet.
  info.rtpTimestamp = lastTimestamp_ + static_cast<std::uint32_t>((nowUs - lastSentUs_) * 48 / 1000);
  info.packetCount = packets_;
  info.octetCount = octets_;
  return info;
}

}  // namespace rtc
