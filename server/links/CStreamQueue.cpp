/*
 * Fans each pushed buffer out by pointer to one ring per reader, without copying its bytes.
 * PushLocked fills the slot at a ring's write position and TakeLocked empties the one at its read
 * position; a null slot is a free one, so no fill count is kept. A full ring loses the new frame,
 * not an old one, and the other readers still get theirs. The stream's format is kept beside the
 * rings under the same lock.
 */
#include "server/links/CStreamQueue.h"

#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {
namespace {

void CopyLimited(std::string& into, const std::string& from, std::size_t limit) {
  into.assign(from, 0, std::min(from.size(), limit));
}

std::uint32_t OccupiedSlots(const tagStreamQueueReader& reader) {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < reader.slotCount; ++i) n += reader.slots[i] != nullptr ? 1 : 0;
  return n;
}

}  // namespace

CStreamQueue::CStreamQueue(StreamKind kind, CBufferPool& pool, std::mutex& lock)
    : m_kind(kind), m_pool(pool), m_lock(lock), m_endOfStreamBytes(new std::uint8_t[kEndOfStreamCapacity]()) {
  // This buffer belongs to the queue, not to the pool, so it must never be released or have its
  // in-use mark cleared.
  m_endOfStream.data = m_endOfStreamBytes.get();
  m_endOfStream.capacity = kEndOfStreamCapacity;
  m_endOfStream.length = 0;
}

CStreamQueue::~CStreamQueue() {
  for (tagStreamQueueReader*& reader : m_readers) {
    // RemoveReader takes the lock itself, so the queue must not be destroyed while the caller
    // holds it.
    if (reader != nullptr) RemoveReader(reader);
  }
}

tagStreamQueueReader* CStreamQueue::AddReader() {
  std::lock_guard<std::mutex> hold(m_lock);
  for (tagStreamQueueReader*& place : m_readers) {
    if (place != nullptr) continue;
    auto* reader = new tagStreamQueueReader;
    reader->kind = m_kind;
    reader->slotCount = m_kind == StreamKind::Video ? kVideoSlots : kAudioSlots;
    // The trailing () sets every slot to null, which is what marks it free for the first push.
    reader->slots.reset(new PoolBuffer*[reader->slotCount]());
    place = reader;
    ++m_readerCount;
    return reader;
  }
  return nullptr;
}

void CStreamQueue::RemoveReader(tagStreamQueueReader* reader) {
  if (reader == nullptr) return;
  std::lock_guard<std::mutex> hold(m_lock);
  for (tagStreamQueueReader*& place : m_readers) {
    // A pointer that is not among the readers matches no place, so nothing is freed or counted
    // down.
    if (place != reader) continue;
    place = nullptr;
    --m_readerCount;
    // What it never took goes back, else the pool drains and the relay stops.
    for (std::uint32_t i = 0; i < reader->slotCount; ++i) {
      PoolBuffer* buffer = reader->slots[i];
      if (buffer != nullptr && buffer != &m_endOfStream) buffer->Release();
    }
    delete reader;
    return;
  }
}

int CStreamQueue::ReaderCount() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_readerCount;
}

void CStreamQueue::PushLocked(PoolBuffer* buffer, bool counted) {
  int seen = 0;
  int accepted = 0;
  for (tagStreamQueueReader* reader : m_readers) {
    // Ends the walk once every registered reader has been visited; free places between them are
    // skipped and do not count.
    if (seen == m_readerCount) break;
    if (reader == nullptr) continue;
    ++seen;
    PoolBuffer*& slot = reader->slots[reader->writePosition];
    if (slot == nullptr) {
      // Each slot that takes the buffer owns one reference: three accepting readers add three, and
      // each gives back its own.
      if (counted) buffer->AddReference();
      slot = buffer;
      reader->writePosition = (reader->writePosition + 1) % reader->slotCount;
      ++accepted;
      // Called after the slot is filled, so the woken reader finds the frame once it gets the
      // lock.
      if (reader->wake != nullptr) reader->wake(reader->wakeContext);
      continue;
    }
    ++m_drops.ringFull;
    std::uint32_t times = 0;
    if (m_ringFullTrace.Note(TickCount32(), times)) {
      const std::uint8_t* d = buffer->data;
      std::uint8_t b[12] = {};
      // A frame shorter than 12 bytes is not read past its end: with 5 bytes, the last seven are
      // printed as 00.
      for (std::uint32_t i = 0; i < 12 && i < buffer->length; ++i) b[i] = d[i];
      TracePrint(
          "[%s]: ***ERROR***: Queue %p, position not available ... # Buffers: %u, Index: %u, Length %u, Data: %02x %02x "
          "%02x %02x %02x %02x %02x %02x %02x %02x %02x %02x!!! (%u since the last line)",
          reader->name.c_str(), static_cast<void*>(reader), OccupiedSlots(*reader), reader->writePosition,
          buffer->length, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], times);
    }
  }
  // Nobody holds it: back to the pool now, not never.
  if (counted && accepted == 0) buffer->inUse.store(0, std::memory_order_release);
}

void CStreamQueue::PushBufferLocked(PoolBuffer* buffer) { PushLocked(buffer, true); }

void CStreamQueue::PushBuffer(PoolBuffer* buffer) {
  std::lock_guard<std::mutex> hold(m_lock);
  PushLocked(buffer, true);
}

void CStreamQueue::PushEndOfStream() {
  std::lock_guard<std::mutex> hold(m_lock);
  PushLocked(&m_endOfStream, false);
}

PoolBuffer* CStreamQueue::TakeLocked(tagStreamQueueReader* reader) {
  PoolBuffer*& slot = reader->slots[reader->readPosition];
  PoolBuffer* buffer = slot;
  // An empty ring keeps its read position, so the next take looks at the very slot the next push
  // fills.
  if (buffer == nullptr) return nullptr;
  // The slot's reference passes to the caller, who must release the buffer unless it is the
  // end-of-stream one.
  slot = nullptr;
  // Wraps at the ring's end: in an audio ring of 120 slots, position 119 is followed by 0.
  reader->readPosition = (reader->readPosition + 1) % reader->slotCount;
  return buffer;
}

void CStreamQueue::SetCodecName(const std::string& name) {
  std::lock_guard<std::mutex> hold(m_lock);
  CopyLimited(m_format.codecName, name, kCodecChars);
}

std::string CStreamQueue::CodecName() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_format.codecName;
}

bool CStreamQueue::SetUnrelayableCodec(const std::string& encoding) {
  std::string limited;
  CopyLimited(limited, encoding, kCodecChars);
  std::lock_guard<std::mutex> hold(m_lock);
  // Compared after the cut: a name of 60 characters is stored as 50, and uncut it would look
  // changed at every call.
  if (limited == m_unrelayableCodec) return false;
  m_unrelayableCodec = limited;
  return true;
}

std::string CStreamQueue::UnrelayableCodec() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_unrelayableCodec;
}

void CStreamQueue::SetSprop(const std::string& sprop) {
  std::lock_guard<std::mutex> hold(m_lock);
  CopyLimited(m_format.sprop, sprop, kSpropChars);
}

std::string CStreamQueue::Sprop() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_format.sprop;
}

void CStreamQueue::SetFormat(const StreamFormat& format) {
  std::lock_guard<std::mutex> hold(m_lock);
  CopyLimited(m_format.codecName, format.codecName, kCodecChars);
  if (!format.sprop.empty()) CopyLimited(m_format.sprop, format.sprop, kSpropChars);
  m_format.clockRate = format.clockRate;
  m_format.channels = format.channels;
  CopyLimited(m_format.config, format.config, kConfigChars);
}

StreamFormat CStreamQueue::Format() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_format;
}

bool CStreamQueue::IsG711() {
  // CodecName takes the lock, so the caller must not hold it. The match is exact, in upper case.
  const std::string codec = CodecName();
  return codec == "PCMU" || codec == "PCMA";
}

CStreamQueue::DropCounts CStreamQueue::Drops() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_drops;
}

}  // namespace orun
