#include "server/audio/CAudioSendWorkers.h"

#include <array>

#include "common/net/CDatagramSendBatch.h"
#include "common/records/ConfigurationLimits.h"
#include "platform/Clock.h"
#include "platform/FlushDenormals.h"
#include "platform/ThreadStepDown.h"
#include "server/channel/AudioPathCounters.h"
#include "server/audio/AudioWorkerThread.h"
#include "server/channel/CAudioSender.h"
#include "server/channel/CSharedFrames.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {

struct CAudioSendWorkers::Worker {
  CWakeSignal wake;
  CDatagramSendBatch batch;
  CAudioSender::Scratch scratch;
  CSharedFrames shared;  // the frames of the group being served
  std::array<CAudioSender*, CDatagramSendBatch::kSlots> held{};  // senders with datagrams in the batch
  int heldCount = 0;
  std::thread thread;

  void SendAndRelease(SendWorkerCounters& workerCounters) {
    batch.Flush();
    for (int i = 0; i < heldCount; ++i) held[static_cast<std::size_t>(i)]->ReleaseHold();
    heldCount = 0;
    const DatagramSendCounts& counts = batch.Counts();
    AudioPathCounters& totals = AudioPathStatistics();
    if (counts.sent) AudioPathCounters::Add(totals.datagramsOut, counts.sent);
    if (counts.wouldBlock) AudioPathCounters::Add(totals.sendWouldBlock, counts.wouldBlock);
    if (counts.failed) AudioPathCounters::Add(totals.sendFailed, counts.failed);
    if (counts.calls) workerCounters.sendCalls.fetch_add(counts.calls, std::memory_order_relaxed);
    batch.ResetCounts();
    if (scratch.encodedFrames) AudioPathCounters::Add(totals.encodedFrames, scratch.encodedFrames);
    if (scratch.sharedFrames) AudioPathCounters::Add(totals.sharedFrames, scratch.sharedFrames);
    scratch.encodedFrames = scratch.sharedFrames = 0;
  }
};

CAudioSendWorkers::CAudioSendWorkers(int workers)
    : m_workerCount(workers < 1 ? 1 : workers), m_helper(std::make_unique<Worker>()) {}

CAudioSendWorkers::~CAudioSendWorkers() { Stop(); }

void CAudioSendWorkers::Start(CClientSessionTable& sessions) {
  if (!m_workers.empty()) return;
  m_sessions = &sessions;
  m_stopping.store(false, std::memory_order_relaxed);
  m_busy.store(0, std::memory_order_relaxed);
  m_streaming.store(0, std::memory_order_relaxed);
  m_pending.store(false, std::memory_order_relaxed);
  for (int i = 0; i < m_workerCount; ++i) m_workers.push_back(std::make_unique<Worker>());
  for (int i = 0; i < m_workerCount; ++i) {
    Worker* w = m_workers[static_cast<std::size_t>(i)].get();
    w->thread = std::thread([this, w, i] {
      NameAudioWorker("audio-tx", i);
      // Below reception: a pass must not keep the intake or the drain of
      // its queues off a core, or the receive rings run dry and restart
      // later (at the intake's priority, 1,000 PCM stations on two cores
      // heard their markers 10-15 ms later), and lost input makes gappy
      // mixes that cost more to encode. With fewer workers than cores the
      // intake has a core besides the worker's.
      (void)StepDownCurrentThread();
      FlushDenormalsOnCurrentThread();  // the encoders' filters on silent mixes
      Run(*w);
    });
  }
}

void CAudioSendWorkers::Stop() {
  if (m_workers.empty()) return;
  m_stopping.store(true, std::memory_order_release);
  for (auto& worker : m_workers) worker->wake.Signal();
  for (auto& worker : m_workers) worker->thread.join();
  m_workers.clear();
}

void CAudioSendWorkers::Tick(bool blocksWritten, std::uint64_t helpUntilNs) {
  if (m_workers.empty()) return;
  // acquire: pairs with the workers' release as they leave a pass, so their
  // streaming count is complete once m_busy reads 0.
  if (m_busy.load(std::memory_order_acquire) != 0) {
    m_counters.skippedTicks.fetch_add(1, std::memory_order_relaxed);
    m_pending.store(true, std::memory_order_release);
    // The pass is late: the calling thread takes chunks of it too, so its
    // blocks and the next pass's wait for less than a whole worker's pass.
    if (JoinPass()) {
      m_counters.helpedTicks.fetch_add(1, std::memory_order_relaxed);
      RunShare(*m_helper, helpUntilNs);
      LeavePass();
      return;
    }
    // The last worker may have left between the two looks without seeing
    // the mark: then the pass is started here.
    if (m_busy.load(std::memory_order_acquire) == 0 && m_pending.exchange(false, std::memory_order_acq_rel)) {
      if (!TryStartPass()) m_pending.store(true, std::memory_order_release);
    }
    return;
  }
  const int streaming = m_streaming.exchange(0, std::memory_order_relaxed);
  const bool pending = m_pending.exchange(false, std::memory_order_acq_rel);
  if (!blocksWritten && streaming == 0 && !pending) return;
  // A worker resuming a skipped tick may have just started a pass that read
  // some rings before this cycle's blocks: mark it so another pass follows.
  if (!TryStartPass()) m_pending.store(true, std::memory_order_release);
}

bool CAudioSendWorkers::TryStartPass() {
  int idle = 0;
  if (!m_busy.compare_exchange_strong(idle, m_workerCount, std::memory_order_acq_rel)) return false;
  m_counters.ticks.fetch_add(1, std::memory_order_relaxed);
  m_nextClient.store(0, std::memory_order_relaxed);
  for (auto& worker : m_workers) worker->wake.Signal();  // the signal publishes the stores above
  return true;
}

bool CAudioSendWorkers::JoinPass() {
  // Only into a pass that runs: a pass starts only from 0, so none starts
  // while the helper is counted in this one.
  int busy = m_busy.load(std::memory_order_acquire);
  while (busy > 0)
    if (m_busy.compare_exchange_weak(busy, busy + 1, std::memory_order_acq_rel)) return true;
  return false;
}

void CAudioSendWorkers::LeavePass() {
  // The last one out runs a tick the mixer found them busy with.
  if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_pending.exchange(false, std::memory_order_acq_rel)) {
    if (!TryStartPass()) m_pending.store(true, std::memory_order_release);
  }
}

void CAudioSendWorkers::Run(Worker& worker) {
  for (;;) {
    worker.wake.Wait();
    if (m_stopping.load(std::memory_order_acquire)) return;
    RunShare(worker);
    LeavePass();
  }
}

void CAudioSendWorkers::RunShare(Worker& worker, std::uint64_t untilNs) {
  int streaming = 0;
  for (;;) {
    if (untilNs != kNoEnd && MonotonicNs() >= untilNs) break;  // the rest is the workers'
    const int first = m_nextClient.fetch_add(kChunkClients, std::memory_order_relaxed);
    if (first >= kMaxClients) break;
    const int end = first + kChunkClients < kMaxClients ? first + kChunkClients : kMaxClients;
    // The chunk's senders first, then their own lines on their way into
    // the cache, then what those point at, then the work: the misses of 32
    // clients overlap (read at once, each sender's pointers waited for its
    // line in turn).
    std::array<CAudioSender*, kChunkClients> senders;
    std::array<int, kChunkClients> clients;
    int count = 0;
    for (int client = first; client < end; ++client) {
      if (CClientSession* session = m_sessions->Find(client)) {
        clients[static_cast<std::size_t>(count)] = client;
        senders[static_cast<std::size_t>(count++)] = &session->Audio().Sender();
      }
    }
    for (int i = 0; i < count; ++i) senders[static_cast<std::size_t>(i)]->PrefetchSelf();
    for (int i = 0; i < count; ++i) senders[static_cast<std::size_t>(i)]->PrefetchTargets();
    for (int i = 0; i < count; ++i) {
      const int client = clients[static_cast<std::size_t>(i)];
      const int groupFirst = m_groups.First(client);
      if (groupFirst >= 0 && groupFirst < client) continue;  // its group's first listener's worker serves it
      if (groupFirst == client && m_groups.Next(client) > client) ServeGroup(worker, client, *senders[static_cast<std::size_t>(i)], streaming);
      else Serve(worker, *senders[static_cast<std::size_t>(i)], nullptr, streaming);
    }
  }
  worker.SendAndRelease(m_counters);
  if (streaming) m_streaming.fetch_add(streaming, std::memory_order_relaxed);
}

void CAudioSendWorkers::ServeGroup(Worker& worker, int first, CAudioSender& leader, int& streaming) {
  worker.shared.Clear();
  Serve(worker, leader, &worker.shared, streaming);
  // The chain ascends; one the mixer is rewriting may end early (the rest
  // wait for the next pass) but never loops.
  for (int member = m_groups.Next(first), previous = first; member > previous && member < kMaxClients;
       previous = member, member = m_groups.Next(member)) {
    if (CClientSession* session = m_sessions->Find(member)) Serve(worker, session->Audio().Sender(), &worker.shared, streaming);
  }
  worker.shared.Clear();
}

void CAudioSendWorkers::Serve(Worker& worker, CAudioSender& sender, CSharedFrames* group, int& streaming) {
  if (!sender.TryHold()) return;
  // The group's codec setup is that of the first listener held that has one.
  if (group && group->Key() == 0) group->Begin(sender.SetupKey());
  const int added = sender.Collect(worker.batch, worker.scratch, group);
  if (sender.IsStreaming()) ++streaming;
  if (added == 0) {
    sender.ReleaseHold();
    return;
  }
  worker.held[static_cast<std::size_t>(worker.heldCount++)] = &sender;
  if (worker.heldCount == static_cast<int>(worker.held.size())) worker.SendAndRelease(m_counters);
}

}  // namespace orun
