#include "rtc/base/TokenBucket.h"

#include <gtest/gtest.h>

namespace rtc {
namespace {

constexpr std::int64_t kSaat = 3'600'000'000;  // an hour in µs: a clock far from its start

TEST(TokenBucket, FillsAndEmpties) {
  TokenBucket b(2, 3);
  // The bucket's worth at once, then nothing until time refills it, never beyond its size.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.take(kSaat));
  EXPECT_FALSE(b.take(kSaat));
  EXPECT_FALSE(b.take(kSaat + 400'000));
  EXPECT_TRUE(b.take(kSaat + 500'000));
  EXPECT_FALSE(b.take(kSaat + 500'000));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.take(2 * kSaat));
  EXPECT_FALSE(b.take(2 * kSaat));
}

TEST(TokenBucket, TakesSeveralTokensAtOnce) {
  TokenBucket bytes(1000, 1500);
  EXPECT_TRUE(bytes.take(kSaat, 1200));
  EXPECT_FALSE(bytes.take(kSaat, 400));  // 300 left
  EXPECT_TRUE(bytes.take(kSaat + 100'000, 400));  // +100 after 0.1 s
  EXPECT_FALSE(bytes.take(kSaat + 100'000, 1));
}

}  // namespace
}  // namespace rtc
