// SDP answers as a peer may send them. Parsing must also stay fast: a signalling message of up to
// 64 KB that took longer than a few milliseconds would hold up its session and could be repeated,
// so such an input is a finding (scripts/fuzz.sh lets this target make inputs that long).
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "rtc/sdp/SdpAnswer.h"

namespace {

constexpr std::size_t kMessageBytes = 64 * 1024;
// Generous for the sanitizer's instrumentation; a parse that is not linear takes seconds.
constexpr std::int64_t kBudgetUs = 5'000;

// This thread's CPU time: a busy machine's other work does not count.
std::int64_t cpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1'000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::int64_t start = cpuMicros();
  (void)rtc::parseAnswer({reinterpret_cast<const char*>(data), size});
  const std::int64_t took = cpuMicros() - start;
  if (size <= kMessageBytes && took > kBudgetUs) {
    std::fprintf(stderr, "SDP ayrıştırma %zu bayt için %lld µs sürdü (sınır %lld µs)\n", size,
                 static_cast<long long>(took), static_cast<long long>(kBudgetUs));
    std::abort();
  }
  return 0;
}
