/*
 * Fans one RTP packet out to the senders bound to a track. create refuses a codec without a MIME
 * type or clock rate and an empty track id, which the constructor does not check. The senders are
 * held as raw pointers and not owned, so each must be unbound before it is destroyed.
 */
#include "rtc/LocalStaticRtpTrack.h"

#include <algorithm>

#include "rtc/RtpSender.h"
#include "rtc/base/Clock.h"

namespace rtc {

Result<std::shared_ptr<LocalStaticRtpTrack>> LocalStaticRtpTrack::create(RtpCodecCapability codec, std::string trackId,
                                                                         std::string streamId) {
  if (codec.mimeType.empty() || codec.clockRate == 0)
    return makeError(ErrorCode::InvalidArgument, "izin kodlayıcısı eksik");
  if (trackId.empty()) return makeError(ErrorCode::InvalidArgument, "iz kimliği boş");
  return std::make_shared<LocalStaticRtpTrack>(std::move(codec), std::move(trackId), std::move(streamId));
}

LocalStaticRtpTrack::LocalStaticRtpTrack(RtpCodecCapability codec, std::string trackId, std::string streamId)
    : codec_(std::move(codec)), trackId_(std::move(trackId)), streamId_(std::move(streamId)) {
  bindings_.reserve(16);
}

void LocalStaticRtpTrack::writeParsed(std::span<const std::uint8_t> packet, const RtpHeader& h) {
  // One clock reading for the whole fan-out: the receivers' sender reports need no finer time.
  const std::int64_t now = steadyMicros();
  // Nothing called from send may bind or unbind on this track, as changing the vector would
  // invalidate the loop.
  for (RtpSender* s : bindings_) s->send(packet, h, now);
}

void LocalStaticRtpTrack::bind(RtpSender* sender) {
  // A sender bound twice would send each packet twice.
  if (!boundTo(sender)) bindings_.push_back(sender);
}

void LocalStaticRtpTrack::unbind(RtpSender* sender) { std::erase(bindings_, sender); }

bool LocalStaticRtpTrack::boundTo(const RtpSender* sender) const {
  return std::find(bindings_.begin(), bindings_.end(), sender) != bindings_.end();
}

}  // namespace rtc
