#include "rtc/base/Endpoint.h"

namespace rtc {

std::string Endpoint::ipText() const {
  // Written from the integer: no socket header, and no address structure to fill field by field.
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text += '.';
    text += std::to_string((ip >> shift) & 0xFF);
  }
  return text;
}

std::string Endpoint::toString() const { return ipText() + ":" + std::to_string(port); }

}  // namespace rtc
