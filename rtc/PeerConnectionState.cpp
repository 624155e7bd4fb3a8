/*
 * Maps each enumerator of the two state enums to a fixed lower-case text; the returned views point
 * at string literals, so they stay valid.
 */
#include "rtc/PeerConnectionState.h"

namespace rtc {

std::string_view toString(PeerConnectionState s) {
  switch (s) {
    case PeerConnectionState::New: return "new";
    case PeerConnectionState::Connecting: return "connecting";
    case PeerConnectionState::Connected: return "connected";
    case PeerConnectionState::Disconnected: return "disconnected";
    case PeerConnectionState::Failed: return "failed";
    case PeerConnectionState::Closed: return "closed";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

std::string_view toString(SignalingState s) {
  switch (s) {
    case SignalingState::Stable: return "stable";
    case SignalingState::HaveLocalOffer: return "have-local-offer";
    case SignalingState::Closed: return "closed";
  }
  return "unknown";
}

}  // namespace rtc
