#pragma once
// One local ICE candidate of ours, and its form in SDP and in signalling.
#include <cstdint>
#include <string>

#include "rtc/IceCandidateInit.h"

namespace rtc {

struct IceCandidate {
  enum class Type { Host, ServerReflexive };

  std::string foundation;
  std::uint32_t priority = 0;
  std::string address;  // IPv4 text
  std::uint16_t port = 0;
  Type type = Type::Host;
  std::string sdpMid;
  std::uint16_t sdpMLineIndex = 0;

  // "candidate:..." as an a= line value, without "a=".
  std::string toSdp() const;
};

IceCandidateInit toInit(const IceCandidate& c);

// RFC 8445 section 5.1.2.1 with component 1.
std::uint32_t candidatePriority(IceCandidate::Type type, std::uint32_t localPreference);

}  // namespace rtc
