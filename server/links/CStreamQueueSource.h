#pragma once
// One viewer's reader of a stream queue: registered on construction,
// removed (its waiting buffers given back) on destruction. Take copies the
// next frame out and lowers the buffer's reference.
//
// Threads: one viewer thread takes; the wake call comes on a pushing thread
// under the queues' lock (it must only signal).
#include <cstdint>
#include <string>

#include "server/links/CStreamQueue.h"

namespace orun {

class CStreamQueueSource {
 public:
  enum class TakeResult { Empty, Frame, EndOfStream };
  struct Frame {
    std::uint32_t size = 0;
    std::int64_t presentationSeconds = 0;
    std::uint32_t presentationMicroseconds = 0;
  };

  // name: the source's name in its trace lines.
  CStreamQueueSource(CStreamQueue& queue, std::string name);
  ~CStreamQueueSource();
  CStreamQueueSource(const CStreamQueueSource&) = delete;
  CStreamQueueSource& operator=(const CStreamQueueSource&) = delete;

  // False when the queue had no free reader place (a 51st viewer): it reads nothing.
  bool HasReader() const { return m_reader != nullptr; }
  void SetWake(void (*wake)(void* context), void* context);
  // The next frame into out (at most maxSize bytes, a longer one truncated
  // with a trace line); Empty when nothing waits.
  TakeResult Take(std::uint8_t* out, std::uint32_t maxSize, Frame& frame);

 private:
  CStreamQueue& m_queue;
  std::string m_name;
  tagStreamQueueReader* m_reader = nullptr;
};

}  // namespace orun
