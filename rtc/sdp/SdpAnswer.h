#pragma once
// Reads what we need from a peer's SDP answer.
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

Result<SessionAnswer> parseAnswer(std::string_view sdp);

}  // namespace rtc
