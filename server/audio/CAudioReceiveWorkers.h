#pragma once
// The receive processing of one interface's clients, shared by a few
// workers instead of a thread per client woken for every datagram:
//
//   recvmmsg burst -> Hand(client, buffer): the client's queue, its bit
//                     among its worker's handed clients (the producer's own)
//   end of burst   -> WakeHanded(): the handed bits into each worker's ready
//                     set, one wake per worker that got work, or
//                     DrainHanded(): the producer drains them itself
//   worker         -> for every ready client: CAudioReceiveProcessor::Drain
//
// A client always goes to the same worker (its index modulo the workers),
// and its processor's gate lets one thread at a time (that worker or the
// producer) drain it, so its datagrams are handled in arrival order on one
// thread at a time and every per-client rule (first packet, resequencing,
// losses, stops, rate stabilisation, jitter adaptation) stays as it was. An
// idle server wakes no worker; at full load a worker wakes once per burst,
// not per datagram. A wake-up costs more than a few datagrams' work, so the
// producer keeps small bursts for itself (see CAudioReceiveBufferingThread).
//
// Threads: the receive-buffering thread that owns the pool starts and
// stops it and is its only producer (Hand, WakeHanded, DrainHanded); the
// workers read the session table. Stop returns once every worker has
// ended; processors still open stay as they are (their owner stops them)
// and no worker holds any of them afterwards.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/records/ConfigurationLimits.h"
#include "platform/CWakeSignal.h"
#include "server/audio/AudioWorkerCount.h"

namespace orun {

class CAudioReceiveProcessor;
class CClientSessionTable;
struct PoolBuffer;

class CAudioReceiveWorkers {
 public:
  static constexpr int kMaxWorkers = 32;

  explicit CAudioReceiveWorkers(CClientSessionTable& sessions, int workers = DefaultAudioWorkerCount());
  ~CAudioReceiveWorkers();
  CAudioReceiveWorkers(const CAudioReceiveWorkers&) = delete;
  CAudioReceiveWorkers& operator=(const CAudioReceiveWorkers&) = delete;

  void Start();
  // Waits for the workers to end. Work handed and not yet drained stays in
  // the clients' queues.
  void Stop();
  int WorkerCount() const { return m_workerCount; }
  // Datagrams drained by the workers and DrainHanded since Start (tests).
  std::uint64_t Drained() const { return m_drained.load(std::memory_order_relaxed); }

  // Queues buffer for client's processor and marks the client handed to its
  // worker (ready for it from the next WakeHanded or DrainHanded); false
  // (nothing changed) when the queue is disabled or full.
  [[nodiscard]] bool Hand(int client, CAudioReceiveProcessor& processor, PoolBuffer& buffer);
  // Wakes every worker Hand gave work since the last call.
  void WakeHanded();
  // Drains, on the producer's own thread, every client marked on the
  // workers Hand gave work since the last call (any a worker has not
  // reached yet among them), sparing their wake-ups; a client a worker
  // holds right now stays marked and that worker is woken.
  void DrainHanded();

 private:
  static constexpr int kWords = (kMaxClients + 63) / 64;
  struct Worker {
    CWakeSignal wake;
    std::array<std::atomic<std::uint64_t>, kWords> ready{};  // clients with queued datagrams
    // The producer's: clients handed since the last wake or drain, put into
    // ready with one locked operation per word instead of one per datagram.
    alignas(64) std::array<std::uint64_t, kWords> handed{};
    std::thread thread;
  };

  // The handed clients into their workers' ready sets (release: a worker
  // that takes a bit, acquire, finds the queued buffers).
  void PublishHanded();
  void Run(Worker& worker);
  // Drains worker's ready clients. keepHeld: a client another thread holds
  // is marked again (true returned when one was), else it is left to the
  // holder.
  bool DrainReady(Worker& worker, bool keepHeld);
  // Issued while draining the i-th of the count clients in order (see
  // DrainReady).
  void PrefetchAhead(const std::uint16_t* order, int i, int count) const;

  CClientSessionTable& m_sessions;
  const int m_workerCount;
  std::vector<std::unique_ptr<Worker>> m_workers;
  std::atomic<bool> m_stopping{false};
  std::atomic<std::uint64_t> m_drained{0};
  std::uint32_t m_handed = 0;  // producer only: a bit per worker given work in this burst
};

}  // namespace orun
