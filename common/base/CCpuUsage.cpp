/*
 * Turns cumulative processor times into load percentages. Each sample is the growth since the
 * previous reading, goes into a ring, and callers get the ring's mean. Calls within the sampling
 * interval get the stored averages; others read the source unlocked, then lock again to compare
 * with the last reading and update the rings.
 */
#include "common/base/CCpuUsage.h"

#include "platform/Clock.h"

namespace orun {
namespace {

class CProcCpuTimes final : public ICpuTimesSource {
 public:
  bool ReadSystem(SystemCpuTimes& times) override { return ReadSystemCpuTimes(times); }
  bool ReadProcess(ProcessCpuTimes& times) override { return ReadProcessCpuTimes(times); }
};

// Rounds down to a whole percent: 1 of 3 gives 33.
int Percent(std::uint64_t part, std::uint64_t total) {
  if (total == 0) return 0;
  // Process times come from a finer clock than the system's ticks: clamp.
  const std::uint64_t percent = part >= total ? 100 : part * 100 / total;
  return static_cast<int>(percent);
}

// The ring fills from index 0, so the first valid slots are the written ones; once it is full,
// order does not matter to a mean.
int Mean(const std::array<int, CCpuUsage::kSamples>& ring, int valid) {
  int sum = 0;
  for (int i = 0; i < valid; ++i) sum += ring[i];
  return valid ? sum / valid : 0;
}

}  // namespace

CCpuUsage::CCpuUsage(ICpuTimesSource* source) : m_source(source) {
  // One source can serve every meter made without its own, since it holds no state.
  static CProcCpuTimes procTimes;
  if (!m_source) m_source = &procTimes;
}

void CCpuUsage::GetUsage(int& systemPercent, int& processPercent) {
  {
    std::lock_guard lock(m_mutex);
    // Before the first sample the averages are only initial zeros, so m_sampled forces a reading.
    // An age of exactly 500 ms still gets the stored values.
    if (m_sampled && MonotonicMs() - m_lastSampleMs <= kSampleIntervalMs) {
      systemPercent = m_systemAverage;
      processPercent = m_processAverage;
      return;
    }
  }
  SystemCpuTimes system;
  ProcessCpuTimes process;
  if (!m_source->ReadSystem(system)) system = {};
  if (!m_source->ReadProcess(process)) process = {};

  std::lock_guard lock(m_mutex);
  // Threads that pass the check together each add a sample, so an older reading may arrive after a
  // newer one; the comparisons below turn that into zero growth.
  const std::uint64_t busyNow = system.kernelNs + system.userNs;
  const std::uint64_t busyBefore = m_lastSystem.kernelNs + m_lastSystem.userNs;
  // A counter that went backwards (a failed read) gives a zero sample, not a wrap.
  const std::uint64_t total = busyNow > busyBefore ? busyNow - busyBefore : 0;
  const std::uint64_t idle = system.idleNs > m_lastSystem.idleNs ? system.idleNs - m_lastSystem.idleNs : 0;
  const std::uint64_t processNow = process.kernelNs + process.userNs;
  const std::uint64_t processBefore = m_lastProcess.kernelNs + m_lastProcess.userNs;
  const std::uint64_t used = processNow > processBefore ? processNow - processBefore : 0;
  // Idle time is taken off kernel plus user time, so those must include it: growth of 1000 with
  // 250 idle gives 75 percent.
  const int systemSample = total ? Percent(idle < total ? total - idle : 0, total) : 0;
  const int processSample = total ? Percent(used, total) : 0;

  m_lastSystem = system;
  m_lastProcess = process;
  // The sixth sample has count 5 and lands in slot 0, replacing the oldest.
  m_systemRing[m_sampleCount % kSamples] = systemSample;
  m_processRing[m_sampleCount % kSamples] = processSample;
  ++m_sampleCount;
  if (m_validSamples < kSamples) ++m_validSamples;
  m_systemAverage = Mean(m_systemRing, m_validSamples);
  m_processAverage = Mean(m_processRing, m_validSamples);
  m_lastSampleMs = MonotonicMs();
  m_sampled = true;
  systemPercent = m_systemAverage;
  processPercent = m_processAverage;
}

CCpuUsage& CpuUsage() {
  static CCpuUsage meter;
  return meter;
}

}  // namespace orun
