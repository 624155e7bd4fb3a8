#pragma once
// The one codec the engine speaks, and how a forwarding track describes its codec.
#include <cstdint>
#include <string>
#include <vector>

namespace rtc {

struct RtpCodecCapability {
  std::string mimeType;
  std::uint32_t clockRate = 0;
  std::uint16_t channels = 0;
  std::string fmtpLine;
  std::vector<std::string> rtcpFeedback;

  bool operator==(const RtpCodecCapability&) const = default;
};

inline constexpr std::uint8_t kOpusPayloadType = 111;
inline constexpr char kTransportCcUri[] = "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
inline constexpr std::uint8_t kTransportCcExtensionId = 3;

inline RtpCodecCapability opusCodec() {
  return {"audio/opus", 48000, 2, "minptime=10;useinbandfec=1;usedtx=1", {"transport-cc"}};
}

}  // namespace rtc
