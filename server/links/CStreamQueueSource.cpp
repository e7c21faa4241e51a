/*
 * Serves one viewer: holds a reader in the queue for its own lifetime and copies out one frame per
 * Take. The buffer leaves the ring under the lock but is copied outside it. When the queue had no
 * free place, m_reader stays null and Take answers Empty. The queue must outlive this object,
 * whose destructor still uses it.
 */
#include "server/links/CStreamQueueSource.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {

CStreamQueueSource::CStreamQueueSource(CStreamQueue& queue, std::string name)
    : m_queue(queue), m_name(std::move(name)), m_reader(queue.AddReader()) {
  if (m_reader != nullptr) {
    TracePrint("CStreamQueueSource::CStreamQueueSource():  Registered %s Stream Queue", m_name.c_str());
  }
}

CStreamQueueSource::~CStreamQueueSource() {
  if (m_reader == nullptr) return;
  TracePrint("CStreamQueueSource::CStreamQueueSource():  Unregistering %s Stream Queue", m_name.c_str());
  m_queue.RemoveReader(m_reader);
}

void CStreamQueueSource::SetWake(void (*wake)(void*), void* context) {
  if (m_reader == nullptr) return;
  // Pushes call wake under this lock, so none sees a new function with an old context.
  std::lock_guard<std::mutex> hold(m_queue.Lock());
  m_reader->wake = wake;
  m_reader->wakeContext = context;
}

CStreamQueueSource::TakeResult CStreamQueueSource::Take(std::uint8_t* out, std::uint32_t maxSize, Frame& frame) {
  if (m_reader == nullptr) return TakeResult::Empty;
  PoolBuffer* buffer = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_queue.Lock());
    buffer = m_queue.TakeLocked(m_reader);
  }
  if (buffer == nullptr) return TakeResult::Empty;
  // The reference this reader holds keeps the bytes until Release.
  const bool own = buffer == m_queue.EndOfStreamBuffer();
  if (buffer->length == 0) {
    TracePrint("CStreamQueueSource::doGetNextFrame: %s, Stream Closed!!!", m_name.c_str());
    // A zero-length frame from the pool is an end of stream too; its buffer goes back.
    if (!own) buffer->Release();
    return TakeResult::EndOfStream;
  }
  std::uint32_t size = buffer->length;
  // The slot is already emptied, so the cut bytes are lost, not kept for the next Take.
  if (size > maxSize) {
    TracePrint("CStreamQueueSource::doGetNextFrame: ***ERROR*** Stored Buffer Length of %u > %u ... Data truncated",
               size, maxSize);
    size = maxSize;
  }
  std::memcpy(out, buffer->data, size);
  frame.size = size;
  frame.presentationSeconds = buffer->presentationSeconds;
  frame.presentationMicroseconds = buffer->presentationMicroseconds;
  // Comes after the last read of the buffer: without this reference, the pool may hand it out for
  // another frame.
  if (!own) buffer->Release();
  return TakeResult::Frame;
}

}  // namespace orun
