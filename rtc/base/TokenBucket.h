#pragma once
// A rate with a burst: take() succeeds while tokens are left, and they come back at the rate.
// A token is whatever the caller counts: packets, or bytes taken a packet's size at a time.
// Integer arithmetic in millionths of a token, so that any gap between calls counts exactly.
#include <algorithm>
#include <cstdint>

namespace rtc {

class TokenBucket {
 public:
  TokenBucket(std::int64_t perSecond, std::int64_t burst)
      : perSecond_(perSecond), full_(burst * kUnit), level_(full_) {}

  bool take(std::int64_t nowUs, std::int64_t tokens = 1) {
    // Clamped first: a long quiet spell only fills the bucket, and the product cannot overflow.
    const std::int64_t elapsed = std::clamp<std::int64_t>(nowUs - lastUs_, 0, full_ / perSecond_ + 1);
    lastUs_ = nowUs;
    level_ = std::min(full_, level_ + elapsed * perSecond_);
    if (level_ < tokens * kUnit) return false;
    level_ -= tokens * kUnit;
    return true;
  }

 private:
  static constexpr std::int64_t kUnit = 1'000'000;  // one token, in (tokens per second) × µs

  std::int64_t perSecond_;
  std::int64_t full_;
  std::int64_t level_;
  std::int64_t lastUs_ = 0;
};

}  // namespace rtc
