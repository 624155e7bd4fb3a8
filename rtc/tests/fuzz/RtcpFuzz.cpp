// Compound RTCP walking, and the feedback recorder fed with sequence numbers from the input.
#include <cstddef>
#include <cstdint>

#include "rtc/base/ByteOrder.h"
#include "rtc/rtcp/RtcpPacket.h"
#include "rtc/rtcp/TransportFeedback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t total = 0;
  rtc::forEachRtcp({data, size}, [&](const rtc::RtcpView& v) { total += v.body.size(); });
  rtc::TransportFeedback fb;
  std::int64_t at = 0;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    at += data[i + 2] * 1000;
    fb.onPacket(rtc::readU16(data + i), at);
  }
  std::uint8_t out[1500];
  while (fb.build(1, 2, out) > 0) {
  }
  return 0;
}
