#pragma once
// The forwarding track: one write of a whole RTP packet sends it on every connection it is
// attached to, re-stamped for each (SSRC, payload type, our header extension, transport-wide
// sequence number). Safe to write from any thread; fastest from the media thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "rtc/base/Result.h"
#include "rtc/base/RtpCodecCapability.h"
#include "rtc/rtp/RtpPacket.h"

namespace rtc {

class RtpSender;
class UdpMux;

class LocalStaticRtpTrack {
 public:
  static Result<std::shared_ptr<LocalStaticRtpTrack>> create(RtpCodecCapability codec, std::string trackId,
                                                             std::string streamId);
  LocalStaticRtpTrack(RtpCodecCapability codec, std::string trackId, std::string streamId);

  const std::string& id() const { return trackId_; }
  const std::string& streamId() const { return streamId_; }
  const RtpCodecCapability& codec() const { return codec_; }

  // An error only for a packet that is not RTP.
  Result<void> write(std::span<const std::uint8_t> rtpPacket);

  // Media thread only.
  void writeParsed(std::span<const std::uint8_t> packet, const RtpHeader& h);
  void bind(RtpSender* sender, const std::shared_ptr<UdpMux>& mux);
  void unbind(RtpSender* sender);
  bool boundTo(const RtpSender* sender) const;

 private:
  RtpCodecCapability codec_;
  std::string trackId_;
  std::string streamId_;
  std::vector<RtpSender*> bindings_;

  std::mutex muxMu_;  // for writers off the media thread
  std::weak_ptr<UdpMux> mux_;
};

}  // namespace rtc
