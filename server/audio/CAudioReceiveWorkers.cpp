#include "server/audio/CAudioReceiveWorkers.h"

#include <bit>

#include "server/audio/CAudioReceiveProcessor.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {

CAudioReceiveWorkers::CAudioReceiveWorkers(CClientSessionTable& sessions, int workers)
    : m_sessions(sessions), m_workerCount(workers < 1 ? 1 : workers > kMaxWorkers ? kMaxWorkers : workers) {}

CAudioReceiveWorkers::~CAudioReceiveWorkers() { Stop(); }

void CAudioReceiveWorkers::Start() {
  if (!m_workers.empty()) return;
  m_stopping.store(false, std::memory_order_relaxed);
  m_handed = 0;
  for (int i = 0; i < m_workerCount; ++i) m_workers.push_back(std::make_unique<Worker>());
  for (auto& worker : m_workers) {
    Worker* w = worker.get();
    w->thread = std::thread([this, w] { Run(*w); });
  }
}

void CAudioReceiveWorkers::Stop() {
  if (m_workers.empty()) return;
  m_stopping.store(true, std::memory_order_release);
  for (auto& worker : m_workers) worker->wake.Signal();
  for (auto& worker : m_workers) worker->thread.join();
  m_workers.clear();
  m_handed = 0;
}

bool CAudioReceiveWorkers::Hand(int client, CAudioReceiveProcessor& processor, PoolBuffer& buffer) {
  if (m_workers.empty() || !processor.Queue().Push(&buffer)) return false;
  const int index = client % m_workerCount;
  // release: a worker that takes the bit (acquire) finds the queued buffer.
  m_workers[static_cast<std::size_t>(index)]->ready[static_cast<std::size_t>(client / 64)].fetch_or(
      std::uint64_t{1} << (client % 64), std::memory_order_release);
  m_handed |= 1u << index;
  return true;
}

void CAudioReceiveWorkers::WakeHanded() {
  while (m_handed) {
    const int index = std::countr_zero(m_handed);
    m_handed &= m_handed - 1;
    m_workers[static_cast<std::size_t>(index)]->wake.Signal();
  }
}

void CAudioReceiveWorkers::DrainHanded() {
  std::uint32_t held = 0;
  while (m_handed) {
    const int index = std::countr_zero(m_handed);
    m_handed &= m_handed - 1;
    if (DrainReady(*m_workers[static_cast<std::size_t>(index)], true)) held |= 1u << index;
  }
  m_handed = held;
  WakeHanded();
}

void CAudioReceiveWorkers::Run(Worker& worker) {
  for (;;) {
    worker.wake.Wait();
    if (m_stopping.load(std::memory_order_acquire)) return;
    (void)DrainReady(worker, false);
  }
}

bool CAudioReceiveWorkers::DrainReady(Worker& worker, bool keepHeld) {
  std::uint64_t drained = 0;
  bool kept = false;
  for (int word = 0; word < kWords; ++word) {
    std::atomic<std::uint64_t>& ready = worker.ready[static_cast<std::size_t>(word)];
    std::uint64_t bits = ready.exchange(0, std::memory_order_acquire);
    while (bits) {
      const std::uint64_t bit = bits & (~bits + 1);
      const int client = word * 64 + std::countr_zero(bits);
      bits &= bits - 1;
      CClientSession* session = m_sessions.Find(client);
      if (!session) continue;
      CAudioReceiveProcessor& receiver = session->Audio().Receiver();
      int handled = 0;
      if (receiver.Drain(handled)) {
        drained += static_cast<std::uint64_t>(handled);
      } else if (keepHeld && receiver.IsRunning()) {
        // Its worker holds it and may have looked at the queue before the
        // last push: marked again, for that worker to take.
        ready.fetch_or(bit, std::memory_order_release);
        kept = true;
      }
      // A session that stopped its processing meanwhile refuses the drain;
      // what it had queued was released by its stop.
    }
  }
  if (drained) m_drained.fetch_add(drained, std::memory_order_relaxed);
  return kept;
}

}  // namespace orun
