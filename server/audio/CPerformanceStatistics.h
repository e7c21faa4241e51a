#pragma once
// The performance figures of the audio path, traced by the application
// thread when the debug filter asks for them (category 12: subcategory 0 the
// mixer, 1 audio reception): per 30 s period the mixer's shortest and
// longest cycle with its lock time and counts, the mixer schedule's largest
// start deviation and its late cycles, the receive pools' lowest and highest
// use, and the packets and bytes received; the mixer's historical highs are
// traced as they occur. The first report (1 s after InitPerformanceStatistics)
// only reads the filter, so the first figures follow 30 s later.
//
// Threads: the mixer writes the mixer and schedule figures, the receive-
// buffering threads the pool and reception figures, the application thread
// reports and resets them. Every figure is an atomic of its own; a report
// may mix figures of two cycles, and a record that races with a reset may
// land in either period.
#include <atomic>
#include <cstdint>

#include "common/base/CTimeout.h"

namespace orun {

class CPerformanceStatistics {
 public:
  static constexpr std::uint32_t kFirstReportMs = 1000;
  static constexpr std::uint32_t kReportPeriodMs = 30000;
  static constexpr std::uint32_t kPoolSampleMs = 60000;
  static constexpr std::uint32_t kLateMs = 2;
  static constexpr std::uint32_t kMixerSubcategory = 0;
  static constexpr std::uint32_t kReceptionSubcategory = 1;

  CPerformanceStatistics();

  // Program load: clears the figures and starts the report timer at 1 s.
  void InitPerformanceStatistics();

  // Mixer, when MixerEnabled(): one cycle's instants in nanoseconds (start,
  // control mutex taken, end) and its counts.
  void RecordMixerCycle(std::uint64_t startNs, std::uint64_t lockedNs, std::uint64_t endNs,
                        std::uint32_t inputTransfers, std::uint32_t outputMixes, std::uint32_t outputTransfers);
  // Mixer, when MixerEnabled(): how late a cycle started after its deadline
  // and how late the thread woke from its sleep, both in ms.
  void RecordMixerSchedule(std::uint32_t startDeviationMs, std::uint32_t schedulingDelayMs);
  // Receive-buffering threads: a pool's use (every 60 s) and what arrived.
  void RecordPoolUsage(std::uint32_t inUse, std::uint32_t allocated);
  void RecordReception(std::uint32_t packets, std::uint64_t bytes);

  bool MixerEnabled() const { return m_mixerEnabled.load(std::memory_order_relaxed); }
  bool ReceptionEnabled() const { return m_receptionEnabled.load(std::memory_order_relaxed); }

  // Application thread, every pass while running.
  void ReportPerformanceStatistics();

 private:
  struct CycleFigures {
    std::atomic<std::uint64_t> runNs{0};
    std::atomic<std::uint64_t> lockNs{0};
    std::atomic<std::uint32_t> inputTransfers{0};
    std::atomic<std::uint32_t> outputMixes{0};
    std::atomic<std::uint32_t> outputTransfers{0};
    std::atomic<bool> recorded{false};
    void Store(std::uint64_t run, std::uint64_t lock, std::uint32_t in, std::uint32_t mixes, std::uint32_t out);
  };
  void ReportPeriod();
  void TraceCycle(const char* what, const CycleFigures& figures) const;
  void ResetPeriod();

  CycleFigures m_low;
  CycleFigures m_high;
  CycleFigures m_historical;
  std::atomic<bool> m_historicalChanged{false};
  std::atomic<std::uint32_t> m_periodDeviationMs{0};
  std::atomic<std::uint32_t> m_periodDelayMs{0};
  std::atomic<std::uint32_t> m_historicalDeviationMs{0};
  std::atomic<std::uint32_t> m_historicalDelayMs{0};
  std::atomic<bool> m_historicalScheduleChanged{false};
  std::atomic<std::uint32_t> m_cycles{0};
  std::atomic<std::uint32_t> m_lateCycles{0};
  std::atomic<std::uint32_t> m_poolLow{0};
  std::atomic<std::uint32_t> m_poolHigh{0};
  std::atomic<std::uint32_t> m_poolAllocated{0};
  std::atomic<bool> m_poolRecorded{false};
  std::atomic<std::uint32_t> m_packets{0};
  std::atomic<std::uint64_t> m_bytes{0};
  std::uint64_t m_frequency = 1000000000;  // ticks per second of the cycle instants
  CTimeout m_reportTimer;
  std::atomic<bool> m_mixerEnabled{false};
  std::atomic<bool> m_receptionEnabled{false};
  bool m_reportingStarted = false;
};

// The process's figures.
CPerformanceStatistics& ProcessPerformanceStatistics();

}  // namespace orun
