#pragma once
// Reads what we need from a peer's SDP answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/base/Result.h"
#include "rtc/sdp/Direction.h"

namespace rtc {

struct AnswerSection {
  std::string mid;
  bool rejected = false;
  Direction direction = Direction::Inactive;
  std::vector<std::uint32_t> ssrcs;  // the peer's sending sources
  std::string streamId;              // empty when the peer names none ("-")
  std::string trackId;
  std::uint8_t transportCcId = 0;    // 0 when not accepted
  std::vector<std::uint8_t> payloadTypes;
};

struct SessionAnswer {
  std::string iceUfrag;
  std::string icePassword;
  std::string fingerprintHash;  // "sha-256"
  std::vector<std::uint8_t> fingerprint;
  std::string setup;            // "active", "passive" or "actpass"
  std::vector<AnswerSection> sections;
};

// Bounds on an answer, each far above what a browser writes for a full room (80 members: some
// 80–160 audio sections of about 20 lines and 600 bytes each, one or two SSRCs, a handful of
// formats), so that only a hostile answer meets them. Parsing takes time in proportion to the
// length; beyond a bound it stops with LimitExceeded.
struct AnswerLimits {
  static constexpr std::size_t kBytes = 256 * 1024;
  static constexpr std::size_t kLines = 16'384;
  static constexpr std::size_t kSections = 512;
  static constexpr std::size_t kAttributesPerSection = 1'024;
  static constexpr std::size_t kSsrcsPerSection = 32;
  // "audio port proto" and the formats, each of the 128 RTP payload types at most once.
  static constexpr std::size_t kMediaLineWords = 3 + 128;
};

// InvalidArgument for a malformed answer, LimitExceeded for one beyond AnswerLimits.
Result<SessionAnswer> parseAnswer(std::string_view sdp);

}  // namespace rtc
