/*
 * Counts latencies into fixed steps and reads a percentile back by summing the steps from the
 * lowest until the wanted rank is reached.
 */
#include "tools/load/CLatencyHistogram.h"

#include <cmath>

namespace orun {

void CLatencyHistogram::Add(std::uint64_t latencyNs) {
  std::uint64_t step = latencyNs / (kStepUs * 1000);
  if (step >= kSteps) step = kSteps - 1;
  ++m_steps[step];
  ++m_count;
}

void CLatencyHistogram::Merge(const CLatencyHistogram& other) {
  for (std::size_t i = 0; i < kSteps; ++i) m_steps[i] += other.m_steps[i];
  m_count += other.m_count;
}

double CLatencyHistogram::PercentileMs(double fraction) const {
  if (m_count == 0) return 0;
  // Rounded up to a rank: the median of 5 latencies is the 3rd, ceil(2.5).
  const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(m_count)));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kSteps; ++i) {
    seen += m_steps[i];
    // Without seen > 0, fraction 0 would stop at an empty first step.
    if (seen >= wanted && seen > 0) return static_cast<double>((i + 1) * kStepUs) / 1000.0;
  }
  return static_cast<double>(kSteps * kStepUs) / 1000.0;
}

}  // namespace orun
