/*
 * Passes pool buffers from one producer to one consumer through a ring of atomic pointers, where
 * null marks a free slot. Push takes a reference for the ring; it goes to the caller of PopFront
 * or is dropped by ReleaseAll. Enable empties the ring before pushes are accepted, Flush after
 * they are refused.
 */
#include "server/audio/CAudioReceiveQueue.h"

#include <cstdio>

#include "common/log/Trace.h"
#include "server/audio/CBufferPool.h"

namespace orun {

void CAudioReceiveQueue::Enable(const char* labelText) {
  ReleaseAll();
  std::snprintf(m_label, sizeof m_label, "%s", labelText ? labelText : "");
  m_enabled.store(true, std::memory_order_release);
}

void CAudioReceiveQueue::Flush() {
  m_enabled.store(false, std::memory_order_release);
  ReleaseAll();
}

// The read index joins the write index instead of going to 0: with the write index at 10, the next
// push fills slot 10, where the consumer then looks first.
void CAudioReceiveQueue::ReleaseAll() {
  for (auto& slot : m_slots) {
    if (PoolBuffer* buffer = slot.exchange(nullptr, std::memory_order_acq_rel)) buffer->Release();
  }
  // Pushes happen only while enabled, so the producer's position is still.
  m_read = m_write.load(std::memory_order_acquire);
}

bool CAudioReceiveQueue::Push(PoolBuffer* buffer) {
  if (!m_enabled.load(std::memory_order_acquire)) {
    TraceWarning(TraceCode(kTraceAudioReceiveBuffering), "[%s]: ***WARNING***: Buffer Queue %p disabled ... failed to queue buffer!!!",
                 m_label, static_cast<void*>(this));
    return false;
  }
  const std::uint32_t write = m_write.load(std::memory_order_relaxed);
  std::atomic<PoolBuffer*>& slot = m_slots[write];
  if (slot.load(std::memory_order_acquire) == nullptr) {
    // Taken before the pointer becomes visible, since the consumer may release the buffer as soon
    // as it sees it.
    buffer->AddReference();
    slot.store(buffer, std::memory_order_release);  // publishes the bytes and the length
    m_write.store((write + 1) % kSlots, std::memory_order_release);
    return true;
  }
  int occupied = 0;
  for (const auto& s : m_slots) occupied += s.load(std::memory_order_relaxed) ? 1 : 0;
  const std::uint8_t* d = buffer->data;
  std::uint8_t b[12] = {};
  // A 2-byte datagram is traced as its two bytes and ten 00.
  for (std::uint32_t i = 0; i < 12 && i < buffer->length; ++i) b[i] = d[i];
  TraceError(TraceCode(kTraceAudioReceiveBuffering),
             "[%s]: ***ERROR***: Queue %p, position not available ... # Buffers: %d, Index: %u, Length %u, Data: %02x "
             "%02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x!!!",
             m_label, static_cast<void*>(this), occupied, write, buffer->length, b[0], b[1], b[2], b[3], b[4], b[5],
             b[6], b[7], b[8], b[9], b[10], b[11]);
  return false;
}

void CAudioReceiveQueue::PopFront() {
  m_slots[m_read].store(nullptr, std::memory_order_release);
  m_read = (m_read + 1) % kSlots;
}

}  // namespace orun
