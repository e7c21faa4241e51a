#pragma once
// Preallocated datagram buffers, so that reception never allocates. A buffer
// is free when neither its in-use flag nor its reference count is set.
//
// Threads: one taker (the receive-buffering thread) calls GetNextAvailable
// and sets the in-use flag; a queue adds a reference as it stores the buffer;
// the consumers (a client's receive processor, on a receive worker; the
// readers of a stream queue, up to 50 at once) call Release, which takes one
// reference off atomically; the one that takes the last clears the in-use
// flag with release, so the taker (acquire) sees every consumer's reads done
// before reusing the bytes.
// Create and Destroy only while nobody else holds a buffer.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/log/CTraceThrottle.h"

namespace orun {

struct PoolBuffer {
  std::uint8_t* data = nullptr;
  std::uint32_t length = 0;      // bytes received
  std::uint32_t capacity = 0;
  std::uint32_t arrivalMs = 0;   // 32-bit tick of the arrival
  // Presentation time of a stream frame.
  std::int64_t presentationSeconds = 0;
  std::uint32_t presentationMicroseconds = 0;
  std::atomic<std::uint16_t> inUse{0};
  std::atomic<std::uint16_t> references{0};

  void AddReference() { references.fetch_add(1, std::memory_order_relaxed); }
  // Takes one reference off; at 0 the buffer is free again. A count already
  // at 0 is traced and left alone.
  void Release();
  bool IsFree() const {
    return inUse.load(std::memory_order_acquire) == 0 && references.load(std::memory_order_acquire) == 0;
  }
};

class CBufferPool {
 public:
  CBufferPool() = default;
  ~CBufferPool() { Destroy(); }
  CBufferPool(const CBufferPool&) = delete;
  CBufferPool& operator=(const CBufferPool&) = delete;

  // count buffers of size bytes each; false (traced) when out of memory.
  bool Create(std::uint32_t count, std::uint32_t size);
  void Destroy();
  // The next free buffer after the cursor (circular), marked in use;
  // nullptr when every buffer is taken (traced at most once per interval:
  // the taker retries as buffers come back).
  PoolBuffer* GetNextAvailable();
  // The next take looks from the first buffer again. A taker that rewinds
  // before each round of takes reuses the few buffers that went round last
  // (freed a moment ago, still in cache) instead of walking the whole pool
  // (48 MB for the intake: every datagram landed in memory no cache held).
  // The round's walk passes over the buffers still held, so it costs one
  // look per buffer in use: a few hundred at full load, the whole pool only
  // when every buffer is held (as the walk without a rewind did then).
  void Rewind() { m_cursor = -1; }
  // Buffers in use (flag or reference) and buffers allocated.
  void GetUsage(std::uint32_t& inUse, std::uint32_t& allocated) const;

 private:
  std::int32_t m_cursor = -1;
  std::uint32_t m_count = 0;
  std::unique_ptr<PoolBuffer[]> m_buffers;
  std::unique_ptr<std::uint8_t[]> m_bytes;
  CTraceThrottle m_emptyTrace;
};

}  // namespace orun
