/*
 * Fans one incoming stream out to its registered targets until the track ends, then passes the
 * reason to the targets' callbacks through the context.
 */
#include "rtc/RemoteTrack.h"

#include "rtc/ConnectionContext.h"
#include "rtc/LocalStaticRtpTrack.h"

namespace rtc {

RemoteTrack::RemoteTrack(std::shared_ptr<ConnectionContext> context, RtpCodecCapability codec, std::uint32_t ssrc,
                         std::string streamId, std::string trackId)
    : context_(std::move(context)),
      codec_(std::move(codec)),
      ssrc_(ssrc),
      streamId_(std::move(streamId)),
      trackId_(std::move(trackId)) {
  targets_.reserve(4);
}

void RemoteTrack::forwardTo(std::shared_ptr<LocalStaticRtpTrack> to, std::function<void(Error)> onEnd) {
  context_->runSync([&] {
    Target t{std::move(to), std::move(onEnd)};
    // A target that comes after the end is not stored; it gets the kept reason at once.
    if (ended_) finish(t, endReason_);
    else targets_.push_back(std::move(t));
  });
}

void RemoteTrack::deliver(std::span<const std::uint8_t> packet, const RtpHeader& h) {
  for (auto& t : targets_) t.to->writeParsed(packet, h);
}

void RemoteTrack::end(const Error& reason) {
  // The first reason stays, and no callback is queued twice.
  if (ended_) return;
  ended_ = true;
  endReason_ = reason;
  for (auto& t : targets_) finish(t, reason);
  targets_.clear();
}

void RemoteTrack::finish(Target& t, const Error& reason) {
  // The lambda owns the callback, so clearing targets_ cannot invalidate it.
  if (t.onEnd) context_->callback([f = std::move(t.onEnd), reason] { f(reason); });
}

}  // namespace rtc
