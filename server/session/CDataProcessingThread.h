#pragma once
// The data-processing thread: every 25 ms one CDataProcessingPass, which
// resolves talk and listen requests into mix sets, hands them to the mixer
// and distributes configuration changes to the clients.
//
// Its control mutex exists while the body runs: created first (the body
// ends at once when it cannot be), closed last. Passes are paced by absolute
// deadlines on the monotonic clock, so a slow pass does not shift the later
// ones; a pass that ends past the next deadline counts as an overrun and the
// next pass runs at once (no catching up with back-to-back passes).
//
// The application thread starts it after the mixer and stops it before.
//
// Threads: Start/Stop by the application thread; the body owns the pass;
// the counters are atomics any thread may read.
#include <atomic>
#include <cstdint>

#include "common/base/CThread.h"
#include "server/session/CDataProcessingPass.h"
#include "server/session/ControlMutexes.h"

namespace orun {

struct SessionEnvironment;

class CDataProcessingThread final : public CThread {
 public:
  static constexpr std::uint32_t kPeriodMs = 25;

  // The process's environment, control mutexes and filter-changed flag.
  CDataProcessingThread();
  CDataProcessingThread(const SessionEnvironment& environment, CControlMutex& ownControl, CControlMutex& mixerControl,
                        std::atomic<bool>& filterChanged);

  // Waits at most 200 ms for the process's data-processing control mutex;
  // acquired also when the thread does not run. For the logout, which then
  // takes the mixer's.
  [[nodiscard]] static CControlMutex::CLock AcquireControl() { return DataProcessingControlMutex().AcquireControl(); }

  std::uint32_t PassCount() const { return m_passes.load(std::memory_order_relaxed); }
  std::uint32_t SkippedPasses() const { return m_skipped.load(std::memory_order_relaxed); }
  std::uint32_t Overruns() const { return m_overruns.load(std::memory_order_relaxed); }

 protected:
  void Thread() override;

 private:
  CControlMutex& m_ownControl;
  CDataProcessingPass m_pass;
  std::atomic<std::uint32_t> m_passes{0};
  std::atomic<std::uint32_t> m_skipped{0};
  std::atomic<std::uint32_t> m_overruns{0};
};

}  // namespace orun
