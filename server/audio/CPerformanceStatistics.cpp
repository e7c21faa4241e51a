/*
 * Gathers timing, scheduling, buffer pool and packet figures through the Record methods and turns
 * them into trace lines. Period figures are traced and cleared when the report timer expires,
 * while historical highs outlive the periods and are traced by the next report call after they
 * rise. The two sides share only atomics: a release store of a recorded or changed flag publishes
 * the relaxed figures written before it. ReportPerformanceStatistics has to be called repeatedly,
 * since the timer is only polled there.
 */
#include "server/audio/CPerformanceStatistics.h"

#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::uint32_t kAnySubcategory = 63;
constexpr auto kRelaxed = std::memory_order_relaxed;

// Swaps the six subcategory bits (10 to 15) of the general performance code for the given
// subcategory and leaves the other bits alone. A subcategory of 3, for instance, puts 3 << 10 =
// 0xC00 there.
constexpr std::uint32_t PerformanceCode(std::uint32_t subcategory) {
  return (TraceCode(kTracePerformance) & ~(kAnySubcategory << 10)) | (subcategory & kAnySubcategory) << 10;
}
constexpr std::uint32_t kMixerCode = PerformanceCode(CPerformanceStatistics::kMixerSubcategory);
constexpr std::uint32_t kReceptionCode = PerformanceCode(CPerformanceStatistics::kReceptionSubcategory);

// A separate load and store, not a compare-exchange, so the maximum is exact only while one thread
// raises a given figure.
template <typename T>
void RaiseTo(std::atomic<T>& figure, T value) {
  if (value > figure.load(kRelaxed)) figure.store(value, kRelaxed);
}

}  // namespace

void CPerformanceStatistics::CycleFigures::Store(std::uint64_t run, std::uint64_t lock, std::uint32_t in,
                                                 std::uint32_t mixes, std::uint32_t out) {
  runNs.store(run, kRelaxed);
  lockNs.store(lock, kRelaxed);
  inputTransfers.store(in, kRelaxed);
  outputMixes.store(mixes, kRelaxed);
  outputTransfers.store(out, kRelaxed);
  // Set last with release, so a reader that finds the flag set with acquire also sees the figures
  // stored above.
  recorded.store(true, std::memory_order_release);
}

CPerformanceStatistics::CPerformanceStatistics() { InitPerformanceStatistics(); }

void CPerformanceStatistics::InitPerformanceStatistics() {
  ResetPeriod();
  m_historical.recorded.store(false, kRelaxed);
  // RecordMixerCycle compares with this value without looking at the recorded flag, so it must
  // start at zero for the first measurable cycle to become the high.
  m_historical.runNs.store(0, kRelaxed);
  m_historicalChanged.store(false, kRelaxed);
  m_historicalDeviationMs.store(0, kRelaxed);
  m_historicalDelayMs.store(0, kRelaxed);
  m_historicalScheduleChanged.store(false, kRelaxed);
  m_mixerEnabled.store(false, kRelaxed);
  m_receptionEnabled.store(false, kRelaxed);
  m_reportingStarted = false;
  // TraceCycle computes runNs * 1000000 / m_frequency, so 2,500,000 ns is printed as 2500 us.
  m_frequency = 1000000000;  // the cycle instants are monotonic nanoseconds
  m_reportTimer.Start(kFirstReportMs);
}

// The low run time and the pool extremes keep their old values. With their recorded flags down,
// the next record overwrites them without comparing.
void CPerformanceStatistics::ResetPeriod() {
  m_low.recorded.store(false, kRelaxed);
  m_high.recorded.store(false, kRelaxed);
  m_high.runNs.store(0, kRelaxed);
  m_periodDeviationMs.store(0, kRelaxed);
  m_periodDelayMs.store(0, kRelaxed);
  m_cycles.store(0, kRelaxed);
  m_lateCycles.store(0, kRelaxed);
  m_poolRecorded.store(false, kRelaxed);
  m_packets.store(0, kRelaxed);
  m_bytes.store(0, kRelaxed);
}

void CPerformanceStatistics::RecordMixerCycle(std::uint64_t startNs, std::uint64_t lockedNs, std::uint64_t endNs,
                                              std::uint32_t inputTransfers, std::uint32_t outputMixes,
                                              std::uint32_t outputTransfers) {
  // Instants out of order count as zero; the unsigned subtraction would otherwise wrap to a huge
  // run time and stay as the historical high.
  const std::uint64_t run = endNs > startNs ? endNs - startNs : 0;
  const std::uint64_t lock = lockedNs > startNs ? lockedNs - startNs : 0;
  // The first cycle of a period becomes both low and high. Later ones replace them only when
  // strictly shorter or longer, so on a tie the earlier cycle stays.
  if (!m_low.recorded.load(std::memory_order_acquire) || run < m_low.runNs.load(kRelaxed))
    m_low.Store(run, lock, inputTransfers, outputMixes, outputTransfers);
  if (!m_high.recorded.load(std::memory_order_acquire) || run > m_high.runNs.load(kRelaxed))
    m_high.Store(run, lock, inputTransfers, outputMixes, outputTransfers);
  if (run > m_historical.runNs.load(kRelaxed)) {
    m_historical.Store(run, lock, inputTransfers, outputMixes, outputTransfers);
    m_historicalChanged.store(true, std::memory_order_release);
  }
}

void CPerformanceStatistics::RecordMixerSchedule(std::uint32_t startDeviationMs, std::uint32_t schedulingDelayMs) {
  m_cycles.fetch_add(1, kRelaxed);
  if (startDeviationMs >= kLateMs) m_lateCycles.fetch_add(1, kRelaxed);
  // The delay kept is the one that came with the largest deviation, not the largest delay. After 5
  // ms with delay 1, a cycle of 3 ms with delay 9 changes nothing.
  if (startDeviationMs > m_periodDeviationMs.load(kRelaxed)) {
    m_periodDeviationMs.store(startDeviationMs, kRelaxed);
    m_periodDelayMs.store(schedulingDelayMs, kRelaxed);
  }
  if (startDeviationMs > m_historicalDeviationMs.load(kRelaxed)) {
    m_historicalDeviationMs.store(startDeviationMs, kRelaxed);
    m_historicalDelayMs.store(schedulingDelayMs, kRelaxed);
    m_historicalScheduleChanged.store(true, std::memory_order_release);
  }
}

void CPerformanceStatistics::RecordPoolUsage(std::uint32_t inUse, std::uint32_t allocated) {
  // The first sample of a period sets both extremes, so a low left from the previous period can't
  // survive. The allocated count is simply the latest one, not an extreme.
  if (!m_poolRecorded.load(std::memory_order_acquire)) {
    m_poolLow.store(inUse, kRelaxed);
    m_poolHigh.store(inUse, kRelaxed);
    m_poolAllocated.store(allocated, kRelaxed);
    m_poolRecorded.store(true, std::memory_order_release);
    return;
  }
  if (inUse < m_poolLow.load(kRelaxed)) m_poolLow.store(inUse, kRelaxed);
  RaiseTo(m_poolHigh, inUse);
  m_poolAllocated.store(allocated, kRelaxed);
}

void CPerformanceStatistics::RecordReception(std::uint32_t packets, std::uint64_t bytes) {
  // Atomic additions, so calls from several threads lose no counts.
  m_packets.fetch_add(packets, kRelaxed);
  m_bytes.fetch_add(bytes, kRelaxed);
}

void CPerformanceStatistics::TraceCycle(const char* what, const CycleFigures& figures) const {
  TraceInfo(kMixerCode,
            "Mixer Performance Cycle %s ... Run Time: %d us, Mutex Time: %d us, Input Transfers: %d, Output Mixes: %d, "
            "Output Transfers: %d",
            what, static_cast<int>(figures.runNs.load(kRelaxed) * 1000000 / m_frequency),
            static_cast<int>(figures.lockNs.load(kRelaxed) * 1000000 / m_frequency),
            static_cast<int>(figures.inputTransfers.load(kRelaxed)), static_cast<int>(figures.outputMixes.load(kRelaxed)),
            static_cast<int>(figures.outputTransfers.load(kRelaxed)));
}

void CPerformanceStatistics::ReportPerformanceStatistics() {
  if (m_reportingStarted) {
    // The flag is cleared before the figures are read. A new high that arrives during the trace
    // sets it again and is reported by the next call, without waiting for the period timer.
    if (m_historicalChanged.exchange(false, std::memory_order_acq_rel)) {
      TraceInfo(kMixerCode,
                "Mixer Performance Historical High ... Run Time: %d us, Input Transfers: %d, Output Mixes: %d, Output "
                "Transfers: %d",
                static_cast<int>(m_historical.runNs.load(kRelaxed) * 1000000 / m_frequency),
                static_cast<int>(m_historical.inputTransfers.load(kRelaxed)),
                static_cast<int>(m_historical.outputMixes.load(kRelaxed)),
                static_cast<int>(m_historical.outputTransfers.load(kRelaxed)));
    }
    if (m_historicalScheduleChanged.exchange(false, std::memory_order_acq_rel)) {
      TraceInfo(kMixerCode, "Mixer Scheduling Historical High ... Start Deviation: %d ms, Scheduling Delay: %d ms,",
                static_cast<int>(m_historicalDeviationMs.load(kRelaxed)),
                static_cast<int>(m_historicalDelayMs.load(kRelaxed)));
    }
  }
  if (!m_reportTimer.IsExpired()) return;
  ReportPeriod();
}

void CPerformanceStatistics::ReportPeriod() {
  if (m_poolRecorded.load(std::memory_order_acquire)) {
    const auto allocated = static_cast<int>(m_poolAllocated.load(kRelaxed));
    TraceInfo(kReceptionCode, "Audio Buffer Pool Cycle Low ... In Use: %d, Allocated: %d",
              static_cast<int>(m_poolLow.load(kRelaxed)), allocated);
    TraceInfo(kReceptionCode, "Audio Buffer Pool Cycle High ... In Use: %d, Allocated: %d",
              static_cast<int>(m_poolHigh.load(kRelaxed)), allocated);
    m_poolRecorded.store(false, kRelaxed);
  }
  // Exchange takes the total and zeroes it in one step, so packets added meanwhile count towards
  // the next period.
  const std::uint32_t packets = m_packets.exchange(0, kRelaxed);
  const std::uint64_t bytes = m_bytes.exchange(0, kRelaxed);
  if (packets) {
    // The divisors assume a 30-second period and must change with it: 125000 bytes are one
    // megabit, and bytes * 8 / 1000 / 30 is bytes / 3750. So 3,750,000 bytes print as 30 megabits
    // at 1000 kilobits per second.
    TraceInfo(kReceptionCode,
              "Audio Receive Packets Cycle High ... Packets Received: %d, Data Received: %d mb, Packet Rate: %d /s, "
              "Data Rate: %d kbps/s",
              static_cast<int>(packets), static_cast<int>(bytes / 125000), static_cast<int>(packets / 30),
              static_cast<int>(bytes / 3750));
  }
  if (m_low.recorded.load(std::memory_order_acquire)) TraceCycle("Low", m_low);
  if (m_high.recorded.load(std::memory_order_acquire)) TraceCycle("High", m_high);
  // Cleared only after both lines are traced; the next cycle recorded then starts a new low and
  // high.
  m_low.recorded.store(false, kRelaxed);
  m_high.recorded.store(false, kRelaxed);
  m_high.runNs.store(0, kRelaxed);
  const std::uint32_t late = m_lateCycles.exchange(0, kRelaxed);
  const std::uint32_t cycles = m_cycles.exchange(0, kRelaxed);
  // Both counters are reset in any case, but the line appears only if some cycle reached kLateMs.
  if (late) {
    TraceInfo(kMixerCode,
              "Mixer Scheduling Cycle High ... Start Deviation: %d ms, Scheduling Delay: %d ms, Late Scheduling: %d out "
              "of %d",
              static_cast<int>(m_periodDeviationMs.load(kRelaxed)), static_cast<int>(m_periodDelayMs.load(kRelaxed)),
              static_cast<int>(late), static_cast<int>(cycles));
  }
  m_periodDeviationMs.store(0, kRelaxed);
  m_periodDelayMs.store(0, kRelaxed);
  const bool mixer = DebugFilter().IsInfoEnabled(kMixerCode);
  const bool reception = DebugFilter().IsInfoEnabled(kReceptionCode);
  // Tests the enabled flags stored by the previous report, before the new ones replace them below.
  // With tracing on from the start, the first report stores the flags and the second starts
  // historical reporting. Dropping the changed flags here keeps earlier highs from being traced,
  // but their values remain as the mark to beat.
  if (!m_reportingStarted && (m_mixerEnabled.load(kRelaxed) || m_receptionEnabled.load(kRelaxed))) {
    m_historicalChanged.store(false, kRelaxed);
    m_historicalScheduleChanged.store(false, kRelaxed);
    m_reportingStarted = true;
  }
  // Restarted after the tracing, so the time the report took is not part of the next period.
  m_reportTimer.Start(kReportPeriodMs);
  m_mixerEnabled.store(mixer, kRelaxed);
  m_receptionEnabled.store(reception, kRelaxed);
}

// Built on the first call, which also starts the timer for the first report.
CPerformanceStatistics& ProcessPerformanceStatistics() {
  static CPerformanceStatistics statistics;
  return statistics;
}

}  // namespace orun
