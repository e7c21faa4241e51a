#pragma once
// A record or playback stream on one device of the sound server.
//
// Threads: one owner thread calls Read/Write and the size queries; the
// notify callback runs on the sound server's event thread and must only
// signal (set an event, write a wake descriptor).
#include <cstddef>
#include <functional>

namespace orun {

class IAudioStream {
 public:
  virtual ~IAudioStream() = default;

  // Bytes a Read can take now (record) or a Write can give now (playback).
  virtual std::size_t ReadableBytes() = 0;
  virtual std::size_t WritableBytes() = 0;
  // Copies up to capacity bytes of recorded audio; got receives the count.
  // 0 or a negative error number (the stream failed).
  [[nodiscard]] virtual int Read(void* buffer, std::size_t capacity, std::size_t& got) = 0;
  // Queues bytes for playback; never more than WritableBytes at once.
  [[nodiscard]] virtual int Write(const void* bytes, std::size_t length) = 0;
  // Called whenever data became readable or room writable, or the stream failed.
  virtual void SetNotify(std::function<void()> notify) = 0;
  // 0 while the stream runs; the negative error number once it failed (its
  // device went away), when neither a read nor a write is asked of it.
  // Asked on every wake of a real-time thread, so it takes no shared lock.
  virtual int Failure() { return 0; }
};

}  // namespace orun
