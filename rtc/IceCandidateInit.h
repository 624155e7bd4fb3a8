#pragma once
// The candidate-initialisation record that WebRTC signalling carries.
#include <cstdint>
#include <optional>
#include <string>

namespace rtc {

struct IceCandidateInit {
  std::string candidate;
  std::optional<std::string> sdpMid;
  std::optional<std::uint16_t> sdpMLineIndex;
  std::optional<std::string> usernameFragment;
};

}  // namespace rtc
