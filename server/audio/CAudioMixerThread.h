#pragma once
// The mixer thread: one mix cycle every 5 ms at the highest priority,
// paced by absolute deadlines on the monotonic clock (each deadline is the
// previous one plus 5 ms, so a late cycle is caught up at once and never
// shifts the later ones).
//
// The cycle itself never waits: it only tries the mixer's control mutex, and
// a cycle that finds it held (a mix-set hand-over, a logout, a prompt
// change) is counted as skipped and tried again 1 ms later without moving
// the schedule. Nothing in the loop traces; late cycles, skips and clipped
// samples are counted for whoever reads them, and summed up in one trace
// when the thread stops.
//
// Right after each cycle, outside the control mutex, the mixer ticks its
// send workers (CAudioSendWorkers), which encode and send what the cycle
// wrote into the send rings: sending follows the mixer's clock, and nothing
// wakes while nothing is heard. A tick that finds them still busy has the
// mixer take part of their pass until shortly before its next cycle.
//
// Threads: the application thread starts and stops it; the counters may
// be read from any thread.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CThread.h"
#include "server/audio/CAudioMixer.h"
#include "server/audio/CAudioSendWorkers.h"

namespace orun {

class CClientSessionTable;
class CClientLevelMeters;

struct MixerCounters {
  std::atomic<std::uint64_t> cycles{0};
  std::atomic<std::uint64_t> skippedCycles{0};  // the control mutex was held
  std::atomic<std::uint64_t> lateCycles{0};     // started 2 ms or more after the deadline
  std::atomic<std::uint32_t> largestLatenessMs{0};
  std::atomic<std::uint64_t> clippedSamples{0};
  std::atomic<std::uint64_t> outputTransfers{0};
};

class CAudioMixerThread final : public CThread {
 public:
  static constexpr std::uint64_t kCycleNs = 5000000;   // 5 ms
  static constexpr std::uint64_t kLateNs = 2000000;    // 2 ms late counts as late
  static constexpr std::uint32_t kSkipRetryMs = 1;
  // A late mixer starts its cycles at least this far apart until it is back
  // on schedule: two cycles per period, so a stall is made up in as long again.
  static constexpr std::uint64_t kCatchUpSpacingNs = kCycleNs / 2;
  // Helping a late send pass (CAudioSendWorkers::Tick) ends this long before the next cycle.
  static constexpr std::uint64_t kHelpMarginNs = 1000000;

  CAudioMixerThread();
  // Before Start: the sessions to mix, the system sample rate (8,000..
  // 48,000 Hz: a block is rate / 200 samples) and the level meters (may be null).
  void Configure(CClientSessionTable* sessions, std::uint32_t systemRateHz, CClientLevelMeters* meters);
  void SetPrompts(IMixerPrompts* prompts) { m_prompts = prompts; }

  const MixerCounters& Counters() const { return m_counters; }
  const SendWorkerCounters& SendCounters() const { return m_sendWorkers.Counters(); }
  // The running mixer's clip counter of a client (0 while stopped).
  std::uint32_t ClipCount(int client) const;

 protected:
  void Thread() override;

 private:
  CClientSessionTable* m_sessions = nullptr;
  std::uint32_t m_systemRateHz = 48000;
  CClientLevelMeters* m_meters = nullptr;
  IMixerPrompts* m_prompts = nullptr;
  std::unique_ptr<CAudioMixer> m_mixer;  // made at start-up, outside the cycle
  std::atomic<CAudioMixer*> m_running{nullptr};
  MixerCounters m_counters;
  CAudioSendWorkers m_sendWorkers;  // started and stopped by the body
};

}  // namespace orun
