// SDP answers as a peer may send them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtc/sdp/SdpAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)rtc::parseAnswer({reinterpret_cast<const char*>(data), size});
  return 0;
}
