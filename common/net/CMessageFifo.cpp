#include "common/net/CMessageFifo.h"

#include <cassert>
#include <cstring>
#include <new>

#include "common/log/Trace.h"

namespace orun {
namespace {
constexpr std::uint32_t kTraceQueue = TraceCode(kTraceConnectionHandler);
// A ring needs two slots to hold one message.
constexpr std::uint16_t kMinimumCapacity = 2;
}  // namespace

CMessageFifo::CMessageFifo(std::uint16_t capacity)
    : m_entries(new MessageFifoEntry[capacity < kMinimumCapacity ? kMinimumCapacity : capacity]),
      m_owned(new std::uint8_t[capacity < kMinimumCapacity ? kMinimumCapacity : capacity]()),
      m_capacity(capacity < kMinimumCapacity ? kMinimumCapacity : capacity) {
  assert(capacity >= kMinimumCapacity);
}

CMessageFifo::~CMessageFifo() {
  // Owned copies still queued would otherwise leak.
  while (HasMessages()) DropFront();
  RewindWhenEmpty();
}

void CMessageFifo::RewindWhenEmpty() {
  // Relaxed: only this (consumer) thread writes m_read.
  if (m_read.load(std::memory_order_relaxed) == 0 || HasMessages()) return;
  const std::lock_guard lock(m_mutex);
  // Relaxed: producers write m_write only under the lock held here.
  const std::uint16_t write = m_write.load(std::memory_order_relaxed);
  if (write != m_read.load(std::memory_order_relaxed)) return;  // a push came meanwhile
  m_write.store(0, std::memory_order_relaxed);
  // Release: a producer's acquire of m_read sees the slots given back.
  m_read.store(0, std::memory_order_release);
}

void CMessageFifo::Enable() {
  std::lock_guard lock(m_mutex);
  m_enabled.store(true, std::memory_order_release);
}

void CMessageFifo::DisableAndFlush() {
  {
    // Under the producers' lock: a push either completed before this point
    // (and is flushed below) or sees the queue disabled.
    std::lock_guard lock(m_mutex);
    m_enabled.store(false, std::memory_order_release);
  }
  while (HasMessages()) DropFront();
}

bool CMessageFifo::PushMessage(std::uint16_t id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return PushCombined(MakeIdWord(id, parameter), payload, length);
}

bool CMessageFifo::PushCombined(std::uint32_t idWord, const void* payload, std::uint32_t length) {
  return Push(idWord, payload, length, length <= MessageFifoEntry::kInlineBytes ? Copy::Inline : Copy::Heap, nullptr);
}

bool CMessageFifo::PushReference(std::uint16_t id, std::uint16_t parameter, const void* payload,
                                 std::uint32_t length) {
  return PushReferenceCombined(MakeIdWord(id, parameter), payload, length);
}

bool CMessageFifo::PushReferenceCombined(std::uint32_t idWord, const void* payload, std::uint32_t length) {
  return Push(idWord, payload, length, Copy::Reference, nullptr);
}

bool CMessageFifo::PushOwned(std::uint16_t id, std::unique_ptr<std::uint8_t[]> payload, std::uint32_t length) {
  return PushOwned(id, 0, std::move(payload), length);
}

bool CMessageFifo::PushOwned(std::uint16_t id, std::uint16_t parameter, std::unique_ptr<std::uint8_t[]> payload,
                             std::uint32_t length) {
  const void* bytes = payload.get();
  return Push(MakeIdWord(id, parameter), bytes, length, Copy::Owned, std::move(payload));
}

bool CMessageFifo::Push(std::uint32_t idWord, const void* payload, std::uint32_t length, Copy copy,
                        std::unique_ptr<std::uint8_t[]> owned) {
  // Relaxed is enough for this early exit: the decisive test is repeated under the lock.
  if (!m_enabled.load(std::memory_order_relaxed)) return false;
  const std::uint16_t id = static_cast<std::uint16_t>(idWord);
  if ((length != 0 && payload == nullptr) || length > kMaxPayloadBytes) {
    TraceError(kTraceQueue, "***ERROR*** Message queue refused message %u: payload of %u bytes at %p", id, length,
               payload);
    return false;
  }
  std::unique_ptr<std::uint8_t[]> heap = std::move(owned);
  if (copy == Copy::Heap) {
    heap.reset(new (std::nothrow) std::uint8_t[length]);
    if (!heap) {
      TraceError(kTraceQueue, "***ERROR*** Message queue could not copy message %u (%u bytes)", id, length);
      return false;
    }
    std::memcpy(heap.get(), payload, length);
  }

  std::unique_lock lock(m_mutex);
  // Relaxed: m_enabled only changes under this lock.
  if (!m_enabled.load(std::memory_order_relaxed)) return false;
  // Relaxed: only producers write m_write, and they hold the lock.
  const std::uint16_t write = m_write.load(std::memory_order_relaxed);
  const std::uint16_t next = Next(write);
  // Acquire: the consumer releases a slot only after it has finished with it.
  if (next == m_read.load(std::memory_order_acquire)) {
    lock.unlock();
    CountDrop();
    TraceError(kTraceQueue, "***ERROR*** Message queue full (%u entries): message %u dropped", m_capacity, id);
    return false;  // an owned block is freed with heap
  }
  MessageFifoEntry& entry = m_entries[write];
  entry.idWord = idWord;
  entry.length = length;
  switch (copy) {
    case Copy::Inline:
      if (length != 0) std::memcpy(entry.inlineBytes, payload, length);
      entry.payload = length != 0 ? entry.inlineBytes : nullptr;
      m_owned[write] = 0;
      break;
    case Copy::Heap:
    case Copy::Owned:
      entry.payload = heap.release();
      m_owned[write] = entry.payload != nullptr ? 1 : 0;
      break;
    case Copy::Reference:
      entry.payload = static_cast<const std::uint8_t*>(payload);
      m_owned[write] = 0;
      break;
  }
  // Release: publishes the filled entry to the consumer's acquire load.
  m_write.store(next, std::memory_order_release);
  // Under the lock, so SetWake can take the descriptor away safely. Every
  // push signals: a consumer that drains while we push may have read the old
  // write position, and must not then sleep on a message it has not seen.
  if (m_wake != nullptr) m_wake->Signal();
  return true;
}

void CMessageFifo::SetWake(CWakeFd* wake) {
  const std::lock_guard lock(m_mutex);
  m_wake = wake;
}

std::uint16_t CMessageFifo::FreeEntries() const {
  // Acquire on both: a snapshot of positions other threads publish.
  const int read = m_read.load(std::memory_order_acquire);
  const int write = m_write.load(std::memory_order_acquire);
  const int used = write >= read ? write - read : write + m_capacity - read;
  return static_cast<std::uint16_t>(m_capacity - 1 - used);
}

bool CMessageFifo::HasMessages() const {
  // Acquire on m_write: the entries before it are complete. Relaxed on
  // m_read: only this (consumer) thread writes it.
  return m_read.load(std::memory_order_relaxed) != m_write.load(std::memory_order_acquire);
}

void CMessageFifo::PopFrame(FrameForm form, std::uint8_t* buffer, int room, int* written) {
  int dummy = 0;
  int& out = written != nullptr ? *written : dummy;
  out = 0;
  if (!HasMessages() || buffer == nullptr || room <= 0) return;
  const MessageFifoEntry& entry = m_entries[m_read.load(std::memory_order_relaxed)];
  const std::size_t n = WriteFrame(form, entry.idWord, entry.payload, entry.length, buffer, static_cast<std::size_t>(room));
  if (n == 0) return;  // does not fit: kept for a later pass
  out = static_cast<int>(n);
  DropFront();
}

const MessageFifoEntry* CMessageFifo::Front() const {
  return HasMessages() ? &m_entries[m_read.load(std::memory_order_relaxed)] : nullptr;
}

void CMessageFifo::DropFront() {
  if (!HasMessages()) return;
  const std::uint16_t read = m_read.load(std::memory_order_relaxed);
  MessageFifoEntry& entry = m_entries[read];
  if (m_owned[read] != 0) delete[] entry.payload;
  entry.payload = nullptr;
  m_owned[read] = 0;
  entry.length = 0;
  entry.idWord = 0xFFFFFFFF;
  // Release: the producers may reuse the slot only after the clearing above.
  m_read.store(Next(read), std::memory_order_release);
}

int CMessageFifo::DrainFrames(FrameForm form, std::uint8_t* buffer, int bufferBytes, int usedBytes) {
  if (buffer == nullptr || bufferBytes <= 0 || usedBytes < 0 || usedBytes > bufferBytes) return usedBytes;
  while (HasMessages()) {
    const MessageFifoEntry& entry = m_entries[m_read.load(std::memory_order_relaxed)];
    const std::uint64_t frameBytes = FrameBytes(form, entry.length);
    if (frameBytes > static_cast<std::uint64_t>(bufferBytes)) {
      CountDrop();
      TraceError(kTraceQueue,
                 "***ERROR*** Message %u dropped: its frame of %llu bytes can never fit the %d-byte send buffer",
                 static_cast<unsigned>(entry.idWord & 0xFFFF), static_cast<unsigned long long>(frameBytes),
                 bufferBytes);
      DropFront();
      continue;
    }
    int written = 0;
    PopFrame(form, buffer + usedBytes, bufferBytes - usedBytes, &written);
    if (written == 0) break;  // the rest waits until the buffer has been sent
    usedBytes += written;
  }
  RewindWhenEmpty();
  return usedBytes;
}

}  // namespace orun
