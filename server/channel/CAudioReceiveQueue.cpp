/*
 * Passes buffers through a ring of slots, each slot owning one reference from Push until the
 * consumer or ReleaseAll gives it back.
 */
#include "server/channel/CAudioReceiveQueue.h"

#include "server/channel/CBufferPool.h"

namespace orun {

void CAudioReceiveQueue::Enable() {
  ReleaseAll();
  m_enabled.store(true, std::memory_order_release);
}

void CAudioReceiveQueue::Flush() {
  m_enabled.store(false, std::memory_order_release);
  ReleaseAll();
}

void CAudioReceiveQueue::ReleaseAll() {
  for (auto& slot : m_slots) {
    if (PoolBuffer* buffer = slot.exchange(nullptr, std::memory_order_acq_rel)) buffer->Release();
  }
  // Pushes happen only while enabled, so the producer's position is still.
  m_read = m_write.load(std::memory_order_acquire);
}

bool CAudioReceiveQueue::Push(PoolBuffer* buffer) {
  if (!m_enabled.load(std::memory_order_acquire)) return false;
  const std::uint32_t write = m_write.load(std::memory_order_relaxed);
  std::atomic<PoolBuffer*>& slot = m_slots[write];
  // An occupied slot at the write position means the ring is full, so all 120 slots can be used.
  if (slot.load(std::memory_order_acquire) != nullptr) return false;
  // Taken before the pointer is published, since the consumer may release the buffer as soon as it
  // sees it.
  buffer->AddReference();
  slot.store(buffer, std::memory_order_release);  // publishes the bytes and the length
  m_write.store((write + 1) % kSlots, std::memory_order_release);
  return true;
}

void CAudioReceiveQueue::PopFront() {
  m_slots[m_read].store(nullptr, std::memory_order_release);
  m_read = (m_read + 1) % kSlots;
}

}  // namespace orun
