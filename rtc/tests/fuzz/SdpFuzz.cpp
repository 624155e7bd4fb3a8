// SDP answers as a peer may send them. Parsing must also stay fast: a signalling message of up to
// 64 KB that took longer than a few milliseconds would hold up its session and could be repeated,
// so such an input is a finding (scripts/fuzz.sh lets this target make inputs that long).
#include <time.h>

#include <algorithm>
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

// The least of `runs` runs: a single slow run may be the allocator or the kernel, not the parser.
std::int64_t parseMicros(std::string_view sdp, int runs) {
  std::int64_t least = INT64_MAX;
  for (int i = 0; i < runs; ++i) {
    const std::int64_t start = cpuMicros();
    (void)rtc::parseAnswer(sdp);
    least = std::min(least, cpuMicros() - start);
  }
  return least;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sdp(reinterpret_cast<const char*>(data), size);
  if (parseMicros(sdp, 1) <= kBudgetUs || size > kMessageBytes) return 0;
  if (const std::int64_t took = parseMicros(sdp, 3); took > kBudgetUs) {
    std::fprintf(stderr, "SDP ayrıştırma %zu bayt için %lld µs sürdü (sınır %lld µs)\n", size,
                 static_cast<long long>(took), static_cast<long long>(kBudgetUs));
    std::abort();
  }
  return 0;
}
