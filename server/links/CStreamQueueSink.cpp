/*
 * Copies each incoming frame into a pool buffer and hands it to the queue's readers. The lock is
 * taken twice, to claim the buffer and to push it, so the copy between holds up no other queue.
 */
#include "server/links/CStreamQueueSink.h"

#include <cstring>

#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {

CStreamQueueSink::CStreamQueueSink(CStreamQueue& queue, std::string streamId, const StreamFormat& format)
    : m_queue(queue), m_streamId(std::move(streamId)) {
  if (!format.sprop.empty()) TracePrint("%s", format.sprop.c_str());
  StoreFormat(queue, format);
}

void CStreamQueueSink::StoreFormat(CStreamQueue& queue, const StreamFormat& format) {
  StreamFormat stored = format;
  // Only the copy is changed; with its sprop empty, SetFormat leaves the queue's stored one as it
  // was.
  if (queue.Kind() != StreamKind::Video) stored.sprop.clear();
  queue.SetFormat(stored);
}

void CStreamQueueSink::StoreRTSPBuffer(const std::uint8_t* data, std::uint32_t size, std::int64_t presentationSeconds,
                                       std::uint32_t presentationMicroseconds) {
  PoolBuffer* buffer = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_queue.Lock());
    if (m_queue.ReaderCountLocked() == 0) {
      m_queue.CountNoReaderLocked();
      return;
    }
    buffer = m_queue.Pool().GetNextAvailable();
    if (buffer == nullptr) {
      m_queue.CountNoBufferLocked();
      return;
    }
  }
  // The in-use mark keeps the buffer ours while it is filled outside the lock.
  std::uint32_t length = size;
  // With a capacity of 100,000, a frame of 120,000 bytes keeps its first 100,000.
  if (length > buffer->capacity) {
    TracePrint("CRTSPThread::StoreRTSPBuffer: ***ERROR*** Received Buffer Length of %u > %u ... Data truncated", size,
               buffer->capacity);
    length = buffer->capacity;
  }
  // An empty frame is still pushed, and CStreamQueueSource::Take reports it as an end of stream.
  if (length == 0) TracePrint("CRTSPThread::StoreRTSPBuffer: NULL DATA: len: %u ********************", size);
  if (length != 0) std::memcpy(buffer->data, data, length);
  buffer->length = length;
  buffer->arrivalMs = TickCount32();
  buffer->presentationSeconds = presentationSeconds;
  buffer->presentationMicroseconds = presentationMicroseconds;
  // The readers may have gone during the copy; the push then finds none and returns the buffer to
  // the pool.
  m_queue.PushBuffer(buffer);
}

}  // namespace orun
