/*
 * Hashes a station's index into a phase and a clock error, then works out absolute due times from
 * them and counts which frames the caller's time has reached; until Start sets a period, TakeDue
 * yields 0.
 */
#include "tools/load/CStationClock.h"

#include <cmath>

#include "common/base/SplitMix64.h"

namespace orun {

std::uint64_t StationPhaseNs(int station, std::uint64_t periodNs) {
  return periodNs > 0 ? SplitMix64(static_cast<std::uint64_t>(station)) % periodNs : 0;
}

int StationClockPpm(int station, int mostPpm) {
  if (mostPpm <= 0) return 0;
  // Both ends and zero count: mostPpm 100 gives 201 values, 0 to 200, which the subtraction shifts
  // to -100 to 100.
  const auto span = static_cast<std::uint64_t>(2 * mostPpm + 1);
  return static_cast<int>(SplitMix64(static_cast<std::uint64_t>(station) ^ 0x5a5a5a5aull) % span) - mostPpm;
}

void CStationClock::Start(std::uint64_t startNs, std::uint64_t phaseNs, std::uint64_t periodNs, int ppm) {
  m_firstNs = startNs + phaseNs;
  m_periodNs = static_cast<double>(periodNs) * (1.0 + ppm * 1e-6);
  m_next = 0;
}

std::uint64_t CStationClock::FrameNs(std::uint64_t frame) const {
  // From the first frame, not summed period by period: no rounding adds up.
  return m_firstNs + static_cast<std::uint64_t>(std::llround(static_cast<double>(frame) * m_periodNs));
}

std::uint64_t CStationClock::TakeDue(std::uint64_t nowNs) {
  if (!Started() || nowNs < FrameNs(m_next)) return 0;
  // The subtraction cannot wrap: nowNs has reached FrameNs(m_next), which is not below m_firstNs.
  auto last = static_cast<std::uint64_t>(static_cast<double>(nowNs - m_firstNs) / m_periodNs);
  // The division may round across a frame's edge either way.
  while (last > m_next && FrameNs(last) > nowNs) --last;
  while (FrameNs(last + 1) <= nowNs) ++last;
  // With m_next 3 and last 5, frames 3, 4 and 5 are taken: 3 due.
  const std::uint64_t due = last + 1 - m_next;
  m_next = last + 1;
  return due;
}

}  // namespace orun
