/*
 * Runs the data-processing pass in a loop on its own thread; the control mutex is created and the
 * pass started before the first round, and both are undone in reverse order after the last.
 */
#include "server/session/CDataProcessingThread.h"

#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {
constexpr std::uint32_t kTraceId = TraceCode(kTraceDataProcessing);
constexpr std::uint64_t kPeriodNs = std::uint64_t{CDataProcessingThread::kPeriodMs} * 1000000u;
}  // namespace

CDataProcessingThread::CDataProcessingThread()
    : CDataProcessingThread(ProcessSessionEnvironment(), DataProcessingControlMutex(), MixerControlMutex(),
                            FilterChangedFlag()) {}

CDataProcessingThread::CDataProcessingThread(const SessionEnvironment& environment, CControlMutex& ownControl,
                                             CControlMutex& mixerControl, std::atomic<bool>& filterChanged)
    : CThread("Data Processing"),
      m_ownControl(ownControl),
      m_pass(environment, ownControl, mixerControl, filterChanged) {}

void CDataProcessingThread::Thread() {
  if (!m_ownControl.Create()) {
    TraceError(kTraceId, "[-] ERROR: Data Processing Thread Control Mutex could not be created!");
    return;
  }
  m_pass.Start();
  std::uint64_t deadlineNs = MonotonicNs() + kPeriodNs;
  while (!IsStopRequested()) {
    SleepUntilMonotonicNs(deadlineNs);
    // A stop requested during the sleep ends the loop here, without one more pass.
    if (IsStopRequested()) break;
    if (m_pass.Run() == PassResult::Skipped) m_skipped.fetch_add(1, std::memory_order_relaxed);
    // Skipped passes count here too, so m_skipped is a share of m_passes.
    m_passes.fetch_add(1, std::memory_order_relaxed);
    deadlineNs += kPeriodNs;
    const std::uint64_t nowNs = MonotonicNs();
    // A pass due at 100 ms that ends at 130 has missed 125: the deadline becomes 130, and the pass
    // after that is due at 155, not 150.
    if (nowNs > deadlineNs) {
      m_overruns.fetch_add(1, std::memory_order_relaxed);
      deadlineNs = nowNs;
    }
  }
  m_pass.Stop();
  m_ownControl.Close();
}

}  // namespace orun
