#pragma once
// An authentic nominating check, as the peer (or whoever replays one of its checks) sends it.
#include <cstdint>
#include <vector>

#include "rtc/MediaTransport.h"
#include "rtc/stun/StunMessage.h"

namespace rtc::testing {

inline bool nominatingCheck(MediaTransport& t, const Endpoint& from, std::int64_t at) {
  stun::StunWriter w(stun::kBindingRequest, stun::TransactionId{});
  w.addText(stun::kUsername, t.ice().localUfrag() + ":peer");
  w.addU32(stun::kPriority, 1);
  w.addFlag(stun::kUseCandidate);
  w.addMessageIntegrity(t.ice().localPassword());
  w.addFingerprint();
  std::vector<std::uint8_t> bytes(w.bytes().begin(), w.bytes().end());
  return t.handleStun(*stun::StunMessage::parse(bytes), from, at);
}

}  // namespace rtc::testing
