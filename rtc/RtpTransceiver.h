#pragma once
// One audio section of a connection: our sender, our direction, and what the last answer said.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtc/RemoteTrack.h"
#include "rtc/RtpSender.h"
#include "rtc/sdp/Direction.h"

namespace rtc {

struct RtpTransceiver {
  std::string mid;  // empty until the first offer that carries it
  Direction direction = Direction::RecvOnly;
  std::shared_ptr<RtpSender> sender;
  // Its track was detached in an offer whose answer has not come yet: the peer still takes the
  // section as sending, so a new track placed here would look like the old one.
  bool stopUnanswered = false;

  std::optional<Direction> remoteDirection;  // from the last answer
  std::vector<std::uint32_t> remoteSsrcs;
  std::string remoteStreamId;
  std::string remoteTrackId;
  std::shared_ptr<RemoteTrack> remoteTrack;
};

}  // namespace rtc
