/*
 * Folds each sample into the extremes and the current bucket, and works the average out from all
 * buckets when asked.
 */
#include "common/rudp/LatencyRecord.h"

namespace orun {

void Latency_Record::Add(std::uint32_t sample) {
  if (sample < min) min = sample;
  if (sample > max) max = sample;
  if (sample < overall_min) overall_min = sample;
  if (sample > overall_max) overall_max = sample;
  // Moving on drops the oldest bucket, so once all ten have filled the average covers the latest
  // 901 to 1000 samples.
  if (counts[current] >= kBucketSamples) {
    current = (current + 1) % kBuckets;
    sums[current] = 0;
    counts[current] = 0;
  }
  sums[current] += sample;
  ++counts[current];
}

void Latency_Record::Reset_Since_Up() {
  min = UINT32_MAX;
  max = 0;
  for (int i = 0; i < kBuckets; ++i) {
    sums[i] = 0;
    counts[i] = 0;
  }
  current = 0;
}

std::uint32_t Latency_Record::Average() const {
  std::uint64_t sum = 0, count = 0;
  for (int i = 0; i < kBuckets; ++i) {
    sum += sums[i];
    count += counts[i];
  }
  return count ? static_cast<std::uint32_t>(sum / count) : 0;
}

bool Latency_Record::Empty() const { return overall_max == 0 && overall_min == UINT32_MAX; }

}  // namespace orun
