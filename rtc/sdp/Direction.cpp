/*
 * Converts directions to SDP attribute names and back. Parsing compares with toString's own
 * output, so the spellings live in one place and matching is case-sensitive.
 */
#include "rtc/sdp/Direction.h"

namespace rtc {

std::string_view toString(Direction d) {
  switch (d) {
    case Direction::SendRecv: return "sendrecv";
    case Direction::SendOnly: return "sendonly";
    case Direction::RecvOnly: return "recvonly";
    case Direction::Inactive: return "inactive";
  }
  return "inactive";
}

std::optional<Direction> parseDirection(std::string_view t) {
  for (Direction d : {Direction::SendRecv, Direction::SendOnly, Direction::RecvOnly, Direction::Inactive})
    if (t == toString(d)) return d;
  return std::nullopt;
}

}  // namespace rtc
