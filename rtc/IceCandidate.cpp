/*
 * Writes a local candidate as SDP text or a signalling record, and computes its priority.
 */
#include "rtc/IceCandidate.h"

namespace rtc {

std::string IceCandidate::toSdp() const {
  std::string s = "candidate:" + foundation + " 1 udp " + std::to_string(priority) + " " + address + " " +
                  std::to_string(port) + " typ " + (type == Type::Host ? "host" : "srflx");
  if (type == Type::ServerReflexive) s += " raddr 0.0.0.0 rport " + std::to_string(port);
  return s;
}

IceCandidateInit toInit(const IceCandidate& c) {
  return IceCandidateInit{c.toSdp(), c.sdpMid, c.sdpMLineIndex, std::nullopt};
}

std::uint32_t candidatePriority(IceCandidate::Type type, std::uint32_t localPreference) {
  const std::uint32_t typePreference = type == IceCandidate::Type::Host ? 126 : 100;
  // Host with preference 65535 gives 2130706431.
  return (typePreference << 24) | ((localPreference & 0xFFFF) << 8) | (256 - 1);
}

}  // namespace rtc
