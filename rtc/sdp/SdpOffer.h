#pragma once
// Writes our SDP offers: ICE-lite, BUNDLE over every section, rtcp-mux, one Opus codec.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtc/base/RtpCodecCapability.h"
#include "rtc/sdp/Direction.h"

namespace rtc {

struct OfferSource {
  std::uint32_t ssrc = 0;
  std::string cname;
  std::string streamId;
  std::string trackId;
};

struct OfferSection {
  std::string mid;
  Direction direction = Direction::RecvOnly;
  bool rejected = false;  // port 0
  std::optional<OfferSource> source;  // what we send in it
};

struct OfferDescription {
  std::uint64_t sessionId = 0;
  std::uint64_t sessionVersion = 0;
  std::string iceUfrag;
  std::string icePassword;
  std::string sha256Fingerprint;  // "AB:CD:..."
  RtpCodecCapability codec;
  std::vector<OfferSection> sections;
};

std::string writeOffer(const OfferDescription& d);

}  // namespace rtc
