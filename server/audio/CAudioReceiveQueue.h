#pragma once
// The 120-slot hand-over of received datagrams from a receive-buffering
// thread to one client's receive thread. A slot is free while its pointer is
// null; the producer fills a free slot (release), the consumer reads it
// (acquire) and clears it (release) when done, so no index is shared.
//
// A push wakes the consumer through a CWakeSignal, so an idle client's
// receive thread sleeps in the kernel and costs nothing.
//
// Threads: Push from the receive-buffering thread that owns the client's
// audio address (one producer); Front, PopFront, Enable, Flush and
// WaitForPush from the client's receive thread (one consumer); Wake from
// anyone (the stopper).
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/CWakeSignal.h"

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

  // Adds a reference to the buffer, queues it and wakes the consumer; false
  // (counted as a full queue, not traced) when the queue is disabled or full.
  [[nodiscard]] bool Push(PoolBuffer* buffer);
  // The buffer at the read position, or nullptr.
  PoolBuffer* Front() const { return m_slots[m_read].load(std::memory_order_acquire); }
  // Frees the read slot (the caller releases the buffer itself).
  void PopFront();
  // Sleeps until a push (or Wake) since the last return; at once when one came meanwhile.
  void WaitForPush() { m_pushed.Wait(); }
  void Wake() { m_pushed.Signal(); }

 private:
  void ReleaseAll();

  std::array<std::atomic<PoolBuffer*>, kSlots> m_slots{};
  std::uint32_t m_read = 0;               // consumer only
  std::atomic<std::uint32_t> m_write{0};  // written by the producer; the consumer aligns to it when (re)enabling
  std::atomic<bool> m_enabled{false};
  CWakeSignal m_pushed;
};

}  // namespace orun
