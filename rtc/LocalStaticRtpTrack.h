#pragma once
// The forwarding track: one write of a whole RTP packet sends it on every connection it is
// attached to, re-stamped for each (SSRC, payload type, our header extension, transport-wide
// sequence number). Media thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rtc/base/Result.h"
#include "rtc/base/RtpCodecCapability.h"
#include "rtc/rtp/RtpPacket.h"

namespace rtc {

class RtpSender;

class LocalStaticRtpTrack {
 public:
  static Result<std::shared_ptr<LocalStaticRtpTrack>> create(RtpCodecCapability codec, std::string trackId,
                                                             std::string streamId);
  LocalStaticRtpTrack(RtpCodecCapability codec, std::string trackId, std::string streamId);

  const std::string& id() const { return trackId_; }
  const std::string& streamId() const { return streamId_; }
  const RtpCodecCapability& codec() const { return codec_; }

  void writeParsed(std::span<const std::uint8_t> packet, const RtpHeader& h);
  void bind(RtpSender* sender);
  void unbind(RtpSender* sender);
  bool boundTo(const RtpSender* sender) const;

 private:
  RtpCodecCapability codec_;
  std::string trackId_;
  std::string streamId_;
  std::vector<RtpSender*> bindings_;
};

}  // namespace rtc
