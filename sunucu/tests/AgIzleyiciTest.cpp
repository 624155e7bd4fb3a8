#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "ag/AgIzleyici.h"

using namespace talvik;
using namespace std::chrono_literals;
using Saat = Uyandirici::Saat;

namespace {

// Long enough that a return before it can only come from a wake-up.
constexpr KontrolAraligi kSaatlik{1h, 50ms, 300ms};

// Runs the wait on a thread of its own; the time it returned, or nothing within a generous bound.
std::optional<Saat::time_point> bekleVeOlc(Uyandirici& u, Saat::time_point bitis, const KontrolAraligi& a) {
  auto f = std::async(std::launch::async, [&] {
    sonrakiKontroluBekle(u, bitis, a);
    return Saat::now();
  });
  if (f.wait_for(60s) != std::future_status::ready) {
    u.uyandir();  // ends the wait, so that the future can be let go
    return std::nullopt;
  }
  return f.get();
}

TEST(AgIzleyici, DegisimKontroluOneAlirAmaAraliklariKorur) {
  Uyandirici u;
  const auto bitis = Saat::now();
  // A flood of notices for as long as the wait lasts: it must still end, and not before the
  // least gap after the last check.
  std::atomic<bool> dur = false;
  std::thread sel([&] {
    while (!dur) {
      u.uyandir();
      std::this_thread::sleep_for(1ms);
    }
  });
  const auto donus = bekleVeOlc(u, bitis, kSaatlik);
  dur = true;
  sel.join();
  ASSERT_TRUE(donus) << "a flood of notices kept the check waiting";
  EXPECT_GE(*donus - bitis, kSaatlik.enAzAra);
}

TEST(AgIzleyici, BeklemedenOnceGelenDegisimKaybolmaz) {
  // A change noticed while a check runs brings the next one forward, after the settling time.
  Uyandirici u;
  const auto bitis = Saat::now() - 1s;  // the last check ended long enough ago
  u.uyandir();
  const auto bas = Saat::now();
  const auto donus = bekleVeOlc(u, bitis, kSaatlik);
  ASSERT_TRUE(donus);
  EXPECT_GE(*donus - bas, kSaatlik.yatisma);
}

TEST(AgIzleyici, DegisimYoksaAralikDolunca) {
  Uyandirici u;
  const KontrolAraligi a{100ms, 50ms, 300ms};
  const auto bitis = Saat::now();
  const auto donus = bekleVeOlc(u, bitis, a);
  ASSERT_TRUE(donus);
  EXPECT_GE(*donus - bitis, a.aralik);
  EXPECT_FALSE(u.bekle(Saat::now()));  // no wake-up was made up
}

}  // namespace
