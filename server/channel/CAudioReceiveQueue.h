#pragma once
// The 120-slot hand-over of received datagrams from a receive-buffering
// thread to one client's receive processing. A slot is free while its pointer is
// null; the producer fills a free slot (release), the consumer reads it
// (acquire) and clears it (release) when done, so no index is shared.
//
// A push wakes nobody: the receive-buffering thread wakes the client's
// receive worker once per burst, or drains the queue itself
// (CAudioReceiveWorkers).
//
// Threads: Push from the receive-buffering thread that owns the client's
// audio address (one producer); Front and PopFront from the thread (worker
// or receive-buffering thread) that holds the client's processor, Enable
// and Flush from its controller while no thread holds it (one consumer at
// a time, handed on through the processor's gate).
#include <array>
#include <atomic>
#include <cstdint>

#include "common/base/PrefetchForWriting.h"

namespace orun {

struct PoolBuffer;

class CAudioReceiveQueue {
 public:
  static constexpr std::uint32_t kSlots = 120;

  // Releases buffers left from an earlier run, then takes pushes again.
  void Enable();
  // Disables the queue and releases every queued buffer.
  void Flush();
  bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }

  // Adds a reference to the buffer and queues it; false
  // (counted as a full queue, not traced) when the queue is disabled or full.
  [[nodiscard]] bool Push(PoolBuffer* buffer);
  // The buffer at the read position, or nullptr.
  PoolBuffer* Front() const { return m_slots[m_read].load(std::memory_order_acquire); }
  // Frees the read slot (the caller releases the buffer itself).
  void PopFront();
  // The line of the read index, for a consumer about to drain (see
  // CAudioReceiveProcessor::PrefetchState); it changes nothing.
  void PrefetchRead() const { __builtin_prefetch(&m_read); }
  // The producer's hints, a few datagrams ahead of their pushes:
  // PrefetchWriteIndex fetches the line of the write index, then (once that
  // is in) PrefetchWriteSlot the slot the next push fills. Producer only.
  void PrefetchWriteIndex() const { PrefetchForWriting(&m_write); }
  void PrefetchWriteSlot() const { PrefetchForWriting(&m_slots[m_write.load(std::memory_order_relaxed)]); }

 private:
  void ReleaseAll();

  std::array<std::atomic<PoolBuffer*>, kSlots> m_slots{};
  // The consumer's index and the producer's on lines of their own: the
  // producer (the intake) and the consumer (often a worker on another
  // core) each write theirs with every datagram.
  alignas(64) std::uint32_t m_read = 0;   // consumer only
  alignas(64) std::atomic<std::uint32_t> m_write{0};  // written by the producer; the consumer aligns to it when (re)enabling
  std::atomic<bool> m_enabled{false};
};

}  // namespace orun
