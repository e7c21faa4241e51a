#pragma once
// Latencies in 0.1 ms steps up to 2 s (longer ones in the last step), so a
// run of any length counts them without allocating.
#include <array>
#include <cstdint>

namespace orun {

class CLatencyHistogram {
 public:
  static constexpr std::uint32_t kStepUs = 100;
  static constexpr std::size_t kSteps = 20000;

  void Add(std::uint64_t latencyNs);
  // Adds every latency counted by other.
  void Merge(const CLatencyHistogram& other);
  std::uint64_t Count() const { return m_count; }
  // The latency below which the fraction (0..1) of the counted ones lie, in
  // milliseconds (to the upper edge of its step); 0 when none was counted.
  double PercentileMs(double fraction) const;

 private:
  std::array<std::uint32_t, kSteps> m_steps{};
  std::uint64_t m_count = 0;
};

}  // namespace orun
