#include "server/channel/CBufferPool.h"

#include <cstring>
#include <new>

#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {

void PoolBuffer::Release() {
  std::uint16_t count = references.load(std::memory_order_relaxed);
  do {
    if (count == 0) {
      TraceError(TraceCode(kTraceAudioReceiveProcessing),
                 "***ERROR*** Attempting to decrement a reference count that is already at zero!");
      return;
    }
    // acq_rel: the reader taking the last reference sees the others' reads
    // done before it hands the bytes back.
  } while (!references.compare_exchange_weak(count, static_cast<std::uint16_t>(count - 1), std::memory_order_acq_rel,
                                             std::memory_order_relaxed));
  if (count == 1) inUse.store(0, std::memory_order_release);
}

bool CBufferPool::Create(std::uint32_t count, std::uint32_t size) {
  Destroy();
  m_bytes.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count) * size]);
  m_buffers.reset(new (std::nothrow) PoolBuffer[count]);
  if (!m_bytes || !m_buffers) {
    TraceError(TraceCode(kTraceAudioReceiveBuffering), "CBufferPool::Create: no memory for %u buffers of %u bytes",
               count, size);
    Destroy();
    return false;
  }
  // Every page is touched now, before any datagram: the taker goes round
  // the whole pool, and a first touch at full load (a page fault, waiting on
  // the process's memory map while a thousand logins create their threads)
  // stalled it long enough for the socket to overflow.
  std::memset(m_bytes.get(), 0, static_cast<std::size_t>(count) * size);
  for (std::uint32_t i = 0; i < count; ++i) {
    m_buffers[i].data = m_bytes.get() + static_cast<std::size_t>(i) * size;
    m_buffers[i].capacity = size;
  }
  m_count = count;
  m_cursor = -1;
  m_emptyTrace.Reset();
  return true;
}

void CBufferPool::Destroy() {
  m_buffers.reset();
  m_bytes.reset();
  m_count = 0;
  m_cursor = -1;
}

PoolBuffer* CBufferPool::GetNextAvailable() {
  if (m_count == 0) return nullptr;
  const std::uint32_t start = m_cursor < 0 ? m_count - 1 : static_cast<std::uint32_t>(m_cursor);
  std::uint32_t i = start;
  do {
    i = (i + 1) % m_count;
    PoolBuffer& buffer = m_buffers[i];
    if (buffer.IsFree()) {
      buffer.inUse.store(1, std::memory_order_relaxed);
      buffer.length = 0;
      m_cursor = static_cast<std::int32_t>(i);
      return &buffer;
    }
  } while (i != start);
  std::uint32_t times = 0;
  if (m_emptyTrace.Note(TickCount32(), times)) {
    TraceWarning(TraceCode(kTraceAudioReceiveBuffering),
                 "CBufferPool::GetNextAvailable: Pool: %p: No more Buffers available ... Occurrences: %u",
                 static_cast<void*>(this), times);
  }
  return nullptr;
}

void CBufferPool::GetUsage(std::uint32_t& inUse, std::uint32_t& allocated) const {
  inUse = 0;
  for (std::uint32_t i = 0; i < m_count; ++i) inUse += m_buffers[i].IsFree() ? 0 : 1;
  allocated = m_count;
}

}  // namespace orun
