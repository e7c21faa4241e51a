#pragma once
// The server's audio send side, driven by the mixer's tick instead of one
// polling thread per client:
//
//   mixer cycle -> Tick() -> workers wake -> each takes clients in chunks,
//     CAudioSender::Collect into its batch -> sendmmsg -> holds released
//
// Listeners the last cycle gave one shared mix (Groups(), which the mixer
// writes) are served together, in turn, by the worker that takes the first
// of them: each frame of the mix is encoded once, by the first listener
// whose frames are cut at those blocks, and the others take the same bytes
// where their streams allow it (see CAudioSender). The workers
// of the other listeners' chunks leave them alone, so no worker waits for
// another's encoding.
//
// A worker's batch takes the datagrams of as many clients as it holds
// (up to CDatagramSendBatch::kSlots), so a tick of a thousand listeners is
// a few system calls per worker, not one per client.
//
// A tick with nothing to do (no block written this cycle, no stream left
// to end, nothing left over from a skipped tick) wakes nobody, so an idle
// server costs nothing here. The workers are fewer than the cores: they
// encode (a compressing codec is the costly part) and send in batches.
//
// A tick that finds the workers still busy with the previous one is
// counted as skipped and left pending: the last one to finish starts the
// next pass at once, so its blocks wait for the workers, not for the next
// cycle. The ticking thread (the mixer, idle until its next cycle) then
// takes what is left of the late pass beside the workers, so a pass that
// the intake or a busy machine held up ends sooner; it never waits for
// them, and stops taking chunks in time for its own next cycle (helping
// without that bound, the mixer was late two to seven times as often and the
// receive rings ran dry behind it). On two cores one worker (fewer workers than cores, see
// AudioWorkerCount.h) skipped 13-65 % of 1,000 PCM listeners' ticks on a
// busy machine, and the tail of the listeners' latency grew with it.
//
// Threads: the mixer thread calls Start, Tick and Stop; a pass starts only
// by moving m_busy from 0 (the mixer's tick or the last one out of a
// pass, whichever wins), and the ticking thread joins only a pass whose
// m_busy it raises from above 0; the workers (and a joining tick) read
// the session table and hold one sender at a time through its hold flag;
// counters are atomics for any reader.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/CWakeSignal.h"
#include "server/audio/AudioWorkerCount.h"
#include "server/audio/CSendGroups.h"

namespace orun {

class CAudioSender;
class CClientSessionTable;
class CDatagramSendBatch;
class CSharedFrames;

struct SendWorkerCounters {
  std::atomic<std::uint64_t> ticks{0};          // ticks that woke the workers
  std::atomic<std::uint64_t> skippedTicks{0};   // the workers were still busy
  std::atomic<std::uint64_t> helpedTicks{0};    // of those, the ticking thread took part of the late pass
  std::atomic<std::uint64_t> sendCalls{0};      // sendmmsg calls: a few per tick, each spanning many clients
};

class CAudioSendWorkers {
 public:
  explicit CAudioSendWorkers(int workers = DefaultSendWorkerCount());
  ~CAudioSendWorkers();
  CAudioSendWorkers(const CAudioSendWorkers&) = delete;
  CAudioSendWorkers& operator=(const CAudioSendWorkers&) = delete;

  void Start(CClientSessionTable& sessions);
  // Waits for the workers to end; afterwards no sender is held.
  void Stop();
  static constexpr std::uint64_t kNoEnd = UINT64_MAX;
  // After a mix cycle; blocksWritten: the cycle wrote to some send ring.
  // Finding the workers still busy, the calling thread takes part of their
  // pass, chunk by chunk until helpUntilNs (the monotonic clock): the mixer
  // keeps its next cycle.
  void Tick(bool blocksWritten, std::uint64_t helpUntilNs = kNoEnd);
  const SendWorkerCounters& Counters() const { return m_counters; }
  // For the mixer (CAudioMixer::SetSendGroups).
  CSendGroups& Groups() { return m_groups; }
  int WorkerCount() const { return m_workerCount; }
  // No worker is in a tick (tests wait for it between ticks).
  bool IsIdle() const { return m_busy.load(std::memory_order_acquire) == 0; }

 private:
  struct Worker;
  static constexpr int kChunkClients = 32;

  void Run(Worker& worker);
  // Takes chunks of the pass until none is left or untilNs has come.
  void RunShare(Worker& worker, std::uint64_t untilNs = kNoEnd);
  // The listener's group, from its first listener: each in turn.
  void ServeGroup(Worker& worker, int first, CAudioSender& leader, int& streaming);
  // One sender into the worker's batch (see CAudioSender::Collect); group:
  // the frames its mix group has kept this pass, or null.
  void Serve(Worker& worker, CAudioSender& sender, CSharedFrames* group, int& streaming);
  // Starts a pass over every sender unless one is running.
  bool TryStartPass();
  // The ticking thread counts itself into a running pass; false when none runs.
  bool JoinPass();
  // Out of the pass (a worker or the ticking thread); the last one out starts a pending pass.
  void LeavePass();

  const int m_workerCount;
  CClientSessionTable* m_sessions = nullptr;
  std::vector<std::unique_ptr<Worker>> m_workers;
  std::unique_ptr<Worker> m_helper;  // the ticking thread's batch and scratch (no thread of its own)
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_busy{0};            // workers still in the current tick
  std::atomic<int> m_nextClient{0};      // the next chunk to take
  std::atomic<int> m_streaming{0};       // senders left streaming by the last tick
  std::atomic<bool> m_pending{false};    // a tick found the workers busy: run again when they finish
  SendWorkerCounters m_counters;
  CSendGroups m_groups;
};

}  // namespace orun
