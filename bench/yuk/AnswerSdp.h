#pragma once
// The answer a generated member gives to the server's offer: full ICE (no ice-lite), our DTLS
// role, Opus only; it sends in the offer's first section and receives wherever the server sends.
#include <cstdint>
#include <string>

#include "rtc/sdp/SdpAnswer.h"

namespace yuk {

struct AnswerParams {
  std::string iceUfrag;
  std::string icePassword;
  std::string sha256Fingerprint;  // "AB:CD:..."
  bool dtlsClient = true;   // setup:active
  std::uint32_t ssrc = 0;
  std::string cname;
  std::string streamId;
};

// `offer` is the server's offer as the stack's description reader sees it.
std::string writeAnswer(const rtc::SessionAnswer& offer, const AnswerParams& p, std::uint64_t version);

}  // namespace yuk
