#pragma once
// Minimum, maximum and a rolling average of tick samples, since the last
// link-up and overall: ten buckets of up to 100 samples, one current.
#include <cstdint>

namespace orun {

struct Latency_Record {
  static constexpr int kBuckets = 10;
  static constexpr std::uint32_t kBucketSamples = 100;

  std::uint32_t min = UINT32_MAX;
  std::uint32_t max = 0;
  std::uint32_t overall_min = UINT32_MAX;
  std::uint32_t overall_max = 0;
  std::uint64_t sums[kBuckets] = {};
  std::uint32_t counts[kBuckets] = {};
  int current = 0;

  void Add(std::uint32_t sample);
  // The since-link-up values; overall minimum and maximum stay.
  void Reset_Since_Up();
  void Clear() { *this = Latency_Record{}; }
  std::uint32_t Average() const;
  bool Empty() const;
};

}  // namespace orun
