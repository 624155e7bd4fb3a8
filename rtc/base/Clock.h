#pragma once
// The media thread's monotonic time in microseconds.
#include <chrono>
#include <cstdint>

namespace rtc {

inline std::int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace rtc
