#include "cekirdek/HizSiniri.h"

#include <gtest/gtest.h>

using namespace talvik;
using namespace std::chrono_literals;

TEST(HizSiniri, KovaDolarVeBosalir) {
  const auto t0 = HizSiniri::Saat::time_point{} + 1h;
  HizSiniri h(3, 2, t0);
  // The bucket's worth at once, then nothing until time refills it, never beyond its size.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(h.izinVer(t0));
  EXPECT_FALSE(h.izinVer(t0));
  EXPECT_FALSE(h.izinVer(t0 + 400ms));
  EXPECT_TRUE(h.izinVer(t0 + 500ms));
  EXPECT_FALSE(h.izinVer(t0 + 500ms));
  const auto sonra = t0 + 1h;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(h.izinVer(sonra));
  EXPECT_FALSE(h.izinVer(sonra));
}
