/*
 * Checks that percentiles read from buckets stay close to the exact ones, and that an empty or
 * reset distribution counts as zero.
 */
#include "cekirdek/SureDagilimi.h"

#include <gtest/gtest.h>

namespace talvik {
namespace {

using std::chrono::microseconds;

TEST(SureDagilimi, YuzdeliklerKovaGenisligiIcinde) {
  SureDagilimi d;
  EXPECT_EQ(d.yuzdelik(0.99), microseconds(0));
  for (int us = 1; us <= 1000; ++us) d.ekle(microseconds(us));
  d.ekle(std::chrono::hours(2));  // beyond the last bucket: counted there
  EXPECT_EQ(d.sayi(), 1001u);
  // With 1001 samples, 0.5 gives 500.5, so rank 501; 0.0005 gives 0.5005, so rank 1.
  for (const auto& [oran, beklenen] : {std::pair{0.5, 501.0}, {0.99, 991.0}, {0.0005, 1.0}}) {
    const auto olcum = static_cast<double>(d.yuzdelik(oran).count());
    EXPECT_GE(olcum, beklenen) << oran;
    EXPECT_LE(olcum, beklenen * 1.1) << oran;
  }
  EXPECT_EQ(d.enCok(), std::chrono::hours(2));
  EXPECT_EQ(d.yuzdelik(1.0), std::chrono::hours(2));
  d.sifirla();
  EXPECT_EQ(d.sayi(), 0u);
}

}  // namespace
}  // namespace talvik
