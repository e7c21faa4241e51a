#include "server/audio/CAudioReceiveWorkers.h"

#include <array>
#include <bit>

#include "platform/Clock.h"
#include "server/audio/AudioWorkerThread.h"
#include "server/channel/CAudioReceiveProcessor.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

// Distances of PrefetchAhead's three steps, in clients: as the mixer's.
constexpr int kFarAhead = 12;
constexpr int kMidAhead = 8;
constexpr int kNearAhead = 4;
constexpr int kNearestAhead = 2;

}  // namespace

CAudioReceiveWorkers::CAudioReceiveWorkers(CClientSessionTable& sessions, int workers)
    : m_sessions(sessions), m_workerCount(workers < 1 ? 1 : workers > kMaxWorkers ? kMaxWorkers : workers) {}

CAudioReceiveWorkers::~CAudioReceiveWorkers() { Stop(); }

void CAudioReceiveWorkers::Start() {
  if (!m_workers.empty()) return;
  m_stopping.store(false, std::memory_order_relaxed);
  m_handed = 0;
  for (int i = 0; i < m_workerCount; ++i) m_workers.push_back(std::make_unique<Worker>());
  for (int i = 0; i < m_workerCount; ++i) {
    Worker* w = m_workers[static_cast<std::size_t>(i)].get();
    w->thread = std::thread([this, w, i] {
      NameAudioWorker("audio-rx", i);
      Run(*w);
    });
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
  m_workers[static_cast<std::size_t>(index)]->handed[static_cast<std::size_t>(client / 64)] |= std::uint64_t{1}
                                                                                               << (client % 64);
  m_handed |= 1u << index;
  return true;
}

void CAudioReceiveWorkers::PublishHanded() {
  for (std::uint32_t workers = m_handed; workers; workers &= workers - 1) {
    Worker& worker = *m_workers[static_cast<std::size_t>(std::countr_zero(workers))];
    for (int word = 0; word < kWords; ++word) {
      std::uint64_t& bits = worker.handed[static_cast<std::size_t>(word)];
      if (!bits) continue;
      worker.ready[static_cast<std::size_t>(word)].fetch_or(bits, std::memory_order_release);
      bits = 0;
    }
  }
}

void CAudioReceiveWorkers::WakeHanded() {
  PublishHanded();
  while (m_handed) {
    const int index = std::countr_zero(m_handed);
    m_handed &= m_handed - 1;
    m_workers[static_cast<std::size_t>(index)]->wake.Signal();
  }
}

void CAudioReceiveWorkers::DrainHanded() {
  PublishHanded();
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
  // The ready clients first (a list of the caller's own: the worker or the
  // producer may drain the same worker's set), then their drains in index
  // order with their state prefetched ahead.
  std::array<std::uint16_t, kWords * 64> order;
  int count = 0;
  for (int word = 0; word < kWords; ++word) {
    std::uint64_t bits = worker.ready[static_cast<std::size_t>(word)].exchange(0, std::memory_order_acquire);
    for (; bits; bits &= bits - 1) order[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(word * 64 + std::countr_zero(bits));
  }
  const std::uint64_t nowMs = MonotonicMs();
  std::uint64_t drained = 0;
  bool kept = false;
  for (int i = 0; i < count; ++i) {
    PrefetchAhead(order.data(), i, count);
    const int client = order[static_cast<std::size_t>(i)];
    CClientSession* session = m_sessions.Find(client);
    if (!session) continue;
    CAudioReceiveProcessor& receiver = session->Audio().Receiver();
    int handled = 0;
    if (receiver.Drain(nowMs, handled)) {
      drained += static_cast<std::uint64_t>(handled);
    } else if (keepHeld && receiver.IsRunning()) {
      // Its worker holds it and may have looked at the queue before the
      // last push: marked again, for that worker to take.
      worker.ready[static_cast<std::size_t>(client / 64)].fetch_or(std::uint64_t{1} << (client % 64),
                                                                   std::memory_order_release);
      kept = true;
    }
    // A session that stopped its processing meanwhile refuses the drain;
    // what it had queued was released by its stop.
  }
  if (drained) m_drained.fetch_add(drained, std::memory_order_relaxed);
  return kept;
}

void CAudioReceiveWorkers::PrefetchAhead(const std::uint16_t* order, int i, int count) const {
  // Each ready client's session, processor, codec, ring and the ring's
  // next block are cold (a thousand clients share the caches), and each
  // step needs a pointer the step before fetched: the four steps run at
  // four distances ahead of the drain, as the mixer's walk does.
  const auto client = [&](int ahead) { return m_sessions.Find(order[i + ahead]); };
  if (i + kFarAhead < count)
    if (CClientSession* session = client(kFarAhead)) session->Audio().PrefetchReceiver();
  if (i + kMidAhead < count)
    if (CClientSession* session = client(kMidAhead)) session->Audio().Receiver().PrefetchState();
  if (i + kNearAhead < count)
    if (CClientSession* session = client(kNearAhead)) session->Audio().Receiver().PrefetchTargets();
  if (i + kNearestAhead < count)
    if (CClientSession* session = client(kNearestAhead)) session->Audio().Receiver().PrefetchBlock();
}

}  // namespace orun
