#include "rtc/RtpSender.h"

#include "rtc/MediaTransport.h"
#include "rtc/base/Random.h"

namespace rtc {

RtpSender::RtpSender(MediaTransport& transport)
    : transport_(transport), statistics_(randomU32(), 48000) {}

void RtpSender::setTrack(std::shared_ptr<LocalStaticRtpTrack> track) {
  if (track) {
    // A browser tells streams apart by SSRC: a new track on a used sender must not look like the old one.
    statistics_.restart(everHadTrack_ ? randomU32() : statistics_.ssrc());
    everHadTrack_ = true;
  }
  track_ = std::move(track);
}

void RtpSender::send(std::span<const std::uint8_t> packet, const RtpHeader& h, std::int64_t nowUs) {
  if (!transport_.sendRtp(statistics_.ssrc(), packet, h)) return;
  // What went out is what our sender reports count.
  statistics_.onSent(static_cast<std::uint32_t>(packet.size() - h.payloadOffset), h.timestamp, nowUs);
}

}  // namespace rtc
