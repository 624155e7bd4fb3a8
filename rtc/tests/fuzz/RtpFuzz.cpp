// RTP header parsing and re-stamping of whatever parses.
#include <array>
#include <cstddef>
#include <cstdint>

#include "rtc/rtp/RtpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)rtc::isRtcpPacket(in);
  // The input's first byte picks a second argument from 0 to 14; an empty input has no byte to
  // read and uses 3.
  auto h = rtc::parseRtpHeader(in, size > 0 ? data[0] % 15 : 3);
  if (!h) return 0;
  static std::array<std::uint8_t, 2048> out;
  (void)rtc::restampRtp(in, *h, rtc::RtpRestamp{1, 111, 3, 7}, out);
  return 0;
}
