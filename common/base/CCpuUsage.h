#pragma once
// The processor-load meter: percentage of the whole computer and of this
// process, each averaged over the last five samples; samples are taken at
// most every 500 ms, so callers may ask on every message.
//
// Threads: GetUsage may be called from several threads at once (administration
// sessions, the web interface, client status reports); m_mutex guards every
// member below it, and the system is read outside the lock.
#include <array>
#include <cstdint>
#include <mutex>

#include "platform/CpuTimes.h"

namespace orun {

// Where the meter reads processor times; tests feed their own.
class ICpuTimesSource {
 public:
  virtual ~ICpuTimesSource() = default;
  virtual bool ReadSystem(SystemCpuTimes& times) = 0;
  virtual bool ReadProcess(ProcessCpuTimes& times) = 0;
};

class CCpuUsage {
 public:
  static constexpr std::uint64_t kSampleIntervalMs = 500;
  static constexpr int kSamples = 5;

  // nullptr reads /proc and this process's resource usage.
  explicit CCpuUsage(ICpuTimesSource* source = nullptr);

  // Both values in 0..100; always succeeds.
  void GetUsage(int& systemPercent, int& processPercent);

 private:
  ICpuTimesSource* m_source;

  std::mutex m_mutex;
  bool m_sampled = false;
  std::uint64_t m_lastSampleMs = 0;
  SystemCpuTimes m_lastSystem;
  ProcessCpuTimes m_lastProcess;
  std::array<int, kSamples> m_systemRing{};
  std::array<int, kSamples> m_processRing{};
  unsigned m_sampleCount = 0;
  int m_validSamples = 0;
  int m_systemAverage = 0;
  int m_processAverage = 0;
};

// The one meter of the process.
CCpuUsage& CpuUsage();

}  // namespace orun
