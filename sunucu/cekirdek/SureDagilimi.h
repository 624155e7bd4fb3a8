#pragma once
// Durations counted in buckets of an eighth of a doubling (about 9 % wide): percentiles in a fixed
// amount of memory, however long the server runs.
#include <array>
#include <chrono>
#include <cstdint>

namespace talvik {

class SureDagilimi {
 public:
  void ekle(std::chrono::nanoseconds sure);
  std::uint64_t sayi() const { return sayi_; }
  // The upper edge of the bucket that holds the sample at `oran` (0 … 1) of the sorted samples
  // (never more than the longest one).
  std::chrono::microseconds yuzdelik(double oran) const;
  std::chrono::microseconds enCok() const { return enCok_; }
  void sifirla() { *this = SureDagilimi(); }

 private:
  static constexpr int kDilimBasina = 8;
  // 1 µs to about 70 minutes; longer ones fall into the last bucket.
  std::array<std::uint64_t, 32 * kDilimBasina> kovalar_{};
  std::uint64_t sayi_ = 0;
  std::chrono::microseconds enCok_{0};
};

}  // namespace talvik
