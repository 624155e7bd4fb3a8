/*
 * Counts durations in logarithmic buckets and finds percentiles by adding the buckets up from the
 * shortest, so an answer is a bucket's edge, not an exact sample.
 */
#include "cekirdek/SureDagilimi.h"

#include <algorithm>
#include <cmath>

namespace talvik {

void SureDagilimi::ekle(std::chrono::nanoseconds sure) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(sure);
  const double deger = std::max<double>(1.0, static_cast<double>(us.count()));
  // 100 µs gives log2 × 8 = 53.15, so bucket 54, whose upper edge 2^(54/8) is reported as 108 µs.
  const auto kova = static_cast<std::size_t>(std::ceil(std::log2(deger) * kDilimBasina));
  ++kovalar_[std::min(kova, kovalar_.size() - 1)];
  ++sayi_;
  enCok_ = std::max(enCok_, us);
}

std::chrono::microseconds SureDagilimi::yuzdelik(double oran) const {
  if (sayi_ == 0) return std::chrono::microseconds(0);
  const auto sira = static_cast<std::uint64_t>(std::ceil(oran * static_cast<double>(sayi_)));
  std::uint64_t gorulen = 0;
  for (std::size_t i = 0; i < kovalar_.size(); ++i) {
    gorulen += kovalar_[i];
    if (gorulen >= std::max<std::uint64_t>(sira, 1)) {
      // The last bucket also takes everything longer, so it has no upper edge to report.
      if (i + 1 == kovalar_.size()) return enCok_;
      const double ust = std::exp2(static_cast<double>(i) / kDilimBasina);
      return std::min(enCok_, std::chrono::microseconds(static_cast<std::int64_t>(std::ceil(ust))));
    }
  }
  return enCok_;
}

}  // namespace talvik
