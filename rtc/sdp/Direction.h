/*
 * Models the four SDP media directions, with text conversion and tests for whether media is sent
 * or received; SendRecv satisfies both tests.
 */
#pragma once
// Media direction attributes of SDP (RFC 8866 section 6.7).
#include <optional>
#include <string_view>

namespace rtc {

enum class Direction { SendRecv, SendOnly, RecvOnly, Inactive };

std::string_view toString(Direction d);
std::optional<Direction> parseDirection(std::string_view text);
inline bool sends(Direction d) { return d == Direction::SendRecv || d == Direction::SendOnly; }
inline bool receives(Direction d) { return d == Direction::SendRecv || d == Direction::RecvOnly; }

}  // namespace rtc
