#pragma once
// Stores one pulled medium's frames into its stream queue: each frame is
// copied once into a pool buffer and pushed to the queue's readers. Frames
// that arrive while nobody reads, or while the pool is empty, are dropped
// and counted.
//
// Threads: StoreRTSPBuffer on the medium's streaming thread; the queue's
// lock guards the pool take and the push.
#include <cstdint>
#include <string>

#include "server/links/CStreamQueue.h"

namespace orun {

class CStreamQueueSink {
 public:
  // Stores the medium's format in the queue (the sprop only a video's, and traced).
  CStreamQueueSink(CStreamQueue& queue, std::string streamId, const StreamFormat& format);
  CStreamQueueSink(const CStreamQueueSink&) = delete;
  // Stores a medium's format in its queue (the sprop only a video's), as
  // the description gave it.
  static void StoreFormat(CStreamQueue& queue, const StreamFormat& format);
  CStreamQueueSink& operator=(const CStreamQueueSink&) = delete;

  void StoreRTSPBuffer(const std::uint8_t* data, std::uint32_t size, std::int64_t presentationSeconds,
                       std::uint32_t presentationMicroseconds);
  CStreamQueue& Queue() { return m_queue; }
  const std::string& StreamId() const { return m_streamId; }

 private:
  CStreamQueue& m_queue;
  std::string m_streamId;
};

}  // namespace orun
