#pragma once
// What the members receive: per receiver and sender, the probes that fall into the measuring
// window, and the added delay of every probe. One thread only (the generator's).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace yuk {

class Tally {
 public:
  explicit Tally(std::size_t members)
      : members_(members), from_(members, 0), until_(members, 0), received_(members * members, 0),
        seen_(members * members, false), buckets_(kBuckets, 0) {}

  // Probes numbered from `first[s]` (inclusive) of each sender s count from now on.
  void open(const std::vector<std::uint32_t>& first) {
    from_ = first;
    until_.assign(members_, std::numeric_limits<std::uint32_t>::max());
    std::fill(received_.begin(), received_.end(), 0);
    std::fill(buckets_.begin(), buckets_.end(), 0);
    delays_ = 0;
    maxNs_ = 0;
  }
  // Probes from `end[s]` on no longer count.
  void close(const std::vector<std::uint32_t>& end) { until_ = end; }

  void onProbe(std::uint32_t receiver, std::uint32_t sender, std::uint32_t sequence, std::int64_t delayNs) {
    if (receiver >= members_ || sender >= members_) return;
    seen_[receiver * members_ + sender] = true;
    if (sequence < from_[sender] || sequence >= until_[sender]) return;
    ++received_[receiver * members_ + sender];
    const std::int64_t d = std::max<std::int64_t>(delayNs, 0);
    ++buckets_[std::min<std::size_t>(static_cast<std::size_t>(d / kBucketNs), kBuckets - 1)];
    maxNs_ = std::max(maxNs_, d);
    ++delays_;
  }

  bool seen(std::uint32_t receiver, std::uint32_t sender) const { return seen_[receiver * members_ + sender]; }
  std::uint64_t received(std::uint32_t receiver, std::uint32_t sender) const {
    return received_[receiver * members_ + sender];
  }
  std::uint64_t sentInWindow(std::uint32_t sender) const { return until_[sender] - from_[sender]; }
  std::uint64_t delays() const { return delays_; }
  std::int64_t maxDelayNs() const { return maxNs_; }

  // The delay below which the fraction q of the window's probes fall, to the bucket's upper edge.
  std::int64_t delayQuantileNs(double q) const {
    const auto target = static_cast<std::uint64_t>(q * static_cast<double>(delays_));
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
      sum += buckets_[i];
      if (sum > target) return static_cast<std::int64_t>(i + 1) * kBucketNs;
    }
    return maxNs_;
  }

 private:
  static constexpr std::int64_t kBucketNs = 10'000;  // 10 µs, up to 2 s
  static constexpr std::size_t kBuckets = 200'000;

  std::size_t members_;
  std::vector<std::uint32_t> from_;
  std::vector<std::uint32_t> until_;
  std::vector<std::uint64_t> received_;
  std::vector<bool> seen_;
  std::vector<std::uint64_t> buckets_;
  std::uint64_t delays_ = 0;
  std::int64_t maxNs_ = 0;
};

}  // namespace yuk
