#pragma once
// One incoming stream of a connection. Its packets are handed, on the media thread, to the
// forwarding tracks it was told to feed; it ends when its connection closes or fails.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rtc/RtpPacketSink.h"
#include "rtc/base/Result.h"
#include "rtc/base/RtpCodecCapability.h"
#include "rtc/rtp/RtpPacket.h"

namespace rtc {

class ConnectionContext;
class LocalStaticRtpTrack;

class RemoteTrack final : public RtpPacketSink {
 public:
  RemoteTrack(std::shared_ptr<ConnectionContext> context, RtpCodecCapability codec, std::uint32_t ssrc,
              std::string streamId, std::string trackId);

  RtpCodecCapability codec() const { return codec_; }
  std::uint32_t ssrc() const { return ssrc_; }
  std::string streamId() const { return streamId_; }
  std::string id() const { return trackId_; }

  // Every packet of this track is written to `to` on the media thread. onEnd runs once on the
  // callback queue when the track ends (its connection closed or failed, or the peer stopped it).
  void forwardTo(std::shared_ptr<LocalStaticRtpTrack> to, std::function<void(Error)> onEnd);

  // Media thread only.
  void deliver(std::span<const std::uint8_t> packet, const RtpHeader& h) override;
  void end(const Error& reason);
  bool ended() const { return ended_; }

 private:
  struct Target {
    std::shared_ptr<LocalStaticRtpTrack> to;
    std::function<void(Error)> onEnd;
  };
  void finish(Target& t, const Error& reason);

  std::shared_ptr<ConnectionContext> context_;
  RtpCodecCapability codec_;
  std::uint32_t ssrc_;
  std::string streamId_;
  std::string trackId_;
  std::vector<Target> targets_;
  bool ended_ = false;
  Error endReason_;
};

}  // namespace rtc
