#pragma once
// Writes our SDP offers: ICE-lite, BUNDLE over every section, rtcp-mux, one Opus codec. The
// description only points at what it describes (the connection's own strings), for the time of
// one write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/base/RtpCodecCapability.h"
#include "rtc/sdp/Direction.h"

namespace rtc {

struct OfferSource {
  std::uint32_t ssrc = 0;
  std::string_view cname;
  std::string_view streamId;
  std::string_view trackId;
};

struct OfferSection {
  std::string_view mid;
  Direction direction = Direction::RecvOnly;
  bool rejected = false;  // port 0
  std::optional<OfferSource> source;  // what we send in it
};

struct OfferDescription {
  std::uint64_t sessionId = 0;
  std::uint64_t sessionVersion = 0;
  std::string_view iceUfrag;
  std::string_view icePassword;
  std::string_view sha256Fingerprint;  // "AB:CD:..."
  RtpCodecCapability codec;
  std::vector<OfferSection> sections;
};

std::string writeOffer(const OfferDescription& d);

}  // namespace rtc
