#include "server/audio/CAudioMixerThread.h"

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "server/audio/CPerformanceStatistics.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/ControlMutexes.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioMixer);
constexpr std::uint32_t kBlocksPerSecond = 200;  // one block per 5 ms

}  // namespace

CAudioMixerThread::CAudioMixerThread() : CThread("Audio Mixer Thread") {}

void CAudioMixerThread::Configure(CClientSessionTable* sessions, std::uint32_t systemRateHz, CClientLevelMeters* meters) {
  m_sessions = sessions;
  m_systemRateHz = systemRateHz;
  m_meters = meters;
}

std::uint32_t CAudioMixerThread::ClipCount(int client) const {
  const CAudioMixer* mixer = m_running.load(std::memory_order_acquire);
  return mixer ? mixer->ClipCount(client) : 0;
}

void CAudioMixerThread::Thread() {
  CClientSessionTable* sessions = m_sessions ? m_sessions : &ClientSessionTable();
  const int blockSamples = static_cast<int>(m_systemRateHz / kBlocksPerSecond);
  m_mixer = std::make_unique<CAudioMixer>(blockSamples);
  if (!m_mixer->IsUsable()) {
    TraceError(kCode, "[-]: Audio Mix Thread cannot mix at a system sample rate of %u Hz.", m_systemRateHz);
    m_mixer.reset();
    return;
  }
  m_mixer->SetPrompts(m_prompts);
  m_mixer->SetSendGroups(&m_sendWorkers.Groups());
  m_running.store(m_mixer.get(), std::memory_order_release);
  (void)SetPriority(ThreadPriority::Highest);
  TraceInfo(kCode, "[-]: Audio Mix Thread started, %d samples per block.", blockSamples);

  CControlMutex& control = MixerControlMutex();
  if (!control.Create()) {
    TraceError(kCode, "[-]: Audio Mix Thread control mutex already exists: a second mixer is running.");
    m_running.store(nullptr, std::memory_order_release);
    return;
  }
  m_sendWorkers.Start(*sessions);
  // One step above the send workers (which inherited the step below) and
  // the receive side, which share its class and its cores: among equals
  // the first in keeps the core, so a wake-up waited behind a send pass or
  // a busy intake for up to 24 ms. Its cycle takes well under 1 ms in 5,
  // so the others lose little to it.
  (void)SetPriority(ThreadPriority::TimeCritical);
  CPerformanceStatistics& performance = ProcessPerformanceStatistics();
  std::uint64_t deadlineNs = MonotonicNs();
  bool slept = false;  // the cycle follows a sleep (not a catch-up)
  while (!IsStopRequested()) {
    MixCycleResult result;
    const std::uint64_t startNs = MonotonicNs();
    std::uint64_t lockedNs = 0;
    {
      const CControlMutex::CLock lock = control.TryAcquireControl();
      if (!lock.IsAcquired()) {
        m_counters.skippedCycles.fetch_add(1, std::memory_order_relaxed);
        SleepMs(kSkipRetryMs);
        continue;  // the schedule is not advanced: the cycle is tried again
      }
      lockedNs = MonotonicNs();
      result = m_mixer->RunCycle(*sessions, m_meters);
    }
    if (performance.MixerEnabled()) {
      performance.RecordMixerCycle(startNs, lockedNs, MonotonicNs(), result.inputTransfers, result.distinctMixes,
                                   result.outputTransfers);
      const auto deviationMs = static_cast<std::uint32_t>(startNs > deadlineNs ? (startNs - deadlineNs) / 1000000 : 0);
      performance.RecordMixerSchedule(deviationMs, slept ? deviationMs : 0);
    }
    // A late send pass is helped until a millisecond before the next cycle.
    m_sendWorkers.Tick(result.outputTransfers != 0, deadlineNs + kCycleNs - kHelpMarginNs);
    m_counters.cycles.fetch_add(1, std::memory_order_relaxed);
    m_counters.outputTransfers.fetch_add(result.outputTransfers, std::memory_order_relaxed);
    if (result.clippedSamples) m_counters.clippedSamples.fetch_add(result.clippedSamples, std::memory_order_relaxed);

    deadlineNs += kCycleNs;
    const std::uint64_t nowNs = MonotonicNs();
    slept = nowNs < deadlineNs;
    if (slept) {
      SleepUntilMonotonicNs(deadlineNs);
      continue;
    }
    // Already late: catch up, at twice the real rate rather than back to
    // back. Whatever held this thread up held up the receive side too, and
    // what came in meanwhile is still on its way to the rings; cycles back
    // to back would take four or five blocks from each ring before it
    // lands, emptying rings that hold only the jitter buffer, which then
    // restart with the backlog and keep it as added delay.
    const std::uint64_t latenessNs = nowNs - deadlineNs;
    if (latenessNs >= kLateNs) m_counters.lateCycles.fetch_add(1, std::memory_order_relaxed);
    const auto latenessMs = static_cast<std::uint32_t>(latenessNs / 1000000);
    if (latenessMs > m_counters.largestLatenessMs.load(std::memory_order_relaxed))
      m_counters.largestLatenessMs.store(latenessMs, std::memory_order_relaxed);
    if (nowNs < startNs + kCatchUpSpacingNs) SleepUntilMonotonicNs(startNs + kCatchUpSpacingNs);
  }
  m_sendWorkers.Stop();
  control.Close();
  m_running.store(nullptr, std::memory_order_release);
  TraceInfo(kCode, "[-]: Audio Mix Thread: %llu cycles, %llu skipped, %llu late (largest %u ms), %llu samples clipped.",
            static_cast<unsigned long long>(m_counters.cycles.load()),
            static_cast<unsigned long long>(m_counters.skippedCycles.load()),
            static_cast<unsigned long long>(m_counters.lateCycles.load()), m_counters.largestLatenessMs.load(),
            static_cast<unsigned long long>(m_counters.clippedSamples.load()));
  TraceInfo(kCode, "[-]: Audio Mix Thread stopped.");
}

}  // namespace orun
