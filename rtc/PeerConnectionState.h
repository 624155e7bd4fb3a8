#pragma once
// Connection and signalling states of a peer connection, with the names WebRTC gives them.
#include <string_view>

namespace rtc {

enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };
enum class SignalingState { Stable, HaveLocalOffer, Closed };

std::string_view toString(PeerConnectionState s);
std::string_view toString(SignalingState s);

}  // namespace rtc
