#pragma once
// A stream queue: one source's video or audio frames fanned out to up to 50
// readers (one per viewer). Each frame lives in one pool buffer that every
// reader holds a reference to; the reader that takes the last reference
// gives the buffer back to its pool.
//
// Threads: the pulls' streaming threads push, the viewers' threads take. The
// queues, their readers and the pools' takes share one short lock (given at
// construction, shared by every queue of both pools), so GetNextAvailable
// keeps its single-taker contract. A reader is woken by its wake call, made
// under that lock: it must only signal (never call back into a queue).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/log/CTraceThrottle.h"
#include "server/channel/CBufferPool.h"
#include "server/links/StreamFormat.h"

namespace orun {

enum class StreamKind : std::uint32_t { Video = 0, Audio = 1 };

struct tagStreamQueueReader {
  StreamKind kind = StreamKind::Video;
  std::string name;  // always empty: the first field of the queue's log lines
  std::unique_ptr<PoolBuffer*[]> slots;
  std::uint32_t slotCount = 0;
  std::uint32_t writePosition = 0;
  std::uint32_t readPosition = 0;
  void (*wake)(void* context) = nullptr;
  void* wakeContext = nullptr;
};

class CStreamQueue {
 public:
  static constexpr int kMaxReaders = 50;
  static constexpr std::uint32_t kVideoSlots = 100;
  static constexpr std::uint32_t kAudioSlots = 120;
  static constexpr std::size_t kSpropChars = 200;
  static constexpr std::size_t kCodecChars = 50;
  // An AudioSpecificConfig in hex: a few bytes (AAC with SBR and PS is 7).
  static constexpr std::size_t kConfigChars = 64;
  static constexpr std::uint32_t kEndOfStreamCapacity = 1500;
  // Drops are traced at most once per interval, with the count since the last line.
  static constexpr std::uint32_t kDropTraceIntervalMs = 1000;

  CStreamQueue(StreamKind kind, CBufferPool& pool, std::mutex& lock);
  ~CStreamQueue();
  CStreamQueue(const CStreamQueue&) = delete;
  CStreamQueue& operator=(const CStreamQueue&) = delete;

  StreamKind Kind() const { return m_kind; }
  std::mutex& Lock() { return m_lock; }
  CBufferPool& Pool() { return m_pool; }

  // A new reader in the first free place; nullptr when all 50 are taken.
  tagStreamQueueReader* AddReader();
  // Frees the reader's place and gives back every buffer left in its ring.
  void RemoveReader(tagStreamQueueReader* reader);
  int ReaderCount();
  int ReaderCountLocked() const { return m_readerCount; }

  // Caller holds Lock(): a reference per reader whose next slot is free;
  // a buffer no reader accepted goes back to the pool at once.
  void PushBufferLocked(PoolBuffer* buffer);
  void PushBuffer(PoolBuffer* buffer);
  // The queue's own end-of-stream buffer (length 0, no reference count) to every reader.
  void PushEndOfStream();
  const PoolBuffer* EndOfStreamBuffer() const { return &m_endOfStream; }

  // Caller holds Lock(): the next buffer of reader's ring, nullptr when empty.
  PoolBuffer* TakeLocked(tagStreamQueueReader* reader);

  void SetCodecName(const std::string& name);
  std::string CodecName();
  // The encoding name of a video stream the source sends and the relay
  // cannot carry (no depayloader), while no video stream can be carried;
  // empty otherwise. Kept, as the codec name is, after the pull ends.
  // Returns whether it changed.
  bool SetUnrelayableCodec(const std::string& encoding);
  std::string UnrelayableCodec();
  void SetSprop(const std::string& sprop);
  std::string Sprop();
  // A pull's description of the medium: codec name, clock rate, channels and
  // configuration are replaced; the sprop only when one is given (a video's).
  void SetFormat(const StreamFormat& format);
  StreamFormat Format();
  bool IsG711();

  // Frames lost since the queue was made: no reader, no pool buffer, full ring.
  struct DropCounts {
    std::uint64_t noReader = 0;
    std::uint64_t noBuffer = 0;
    std::uint64_t ringFull = 0;
  };
  DropCounts Drops();
  // Caller holds Lock(): counts a frame dropped before it reached PushBuffer.
  void CountNoReaderLocked() { ++m_drops.noReader; }
  void CountNoBufferLocked() { ++m_drops.noBuffer; }

 private:
  void PushLocked(PoolBuffer* buffer, bool counted);

  const StreamKind m_kind;
  CBufferPool& m_pool;
  std::mutex& m_lock;
  tagStreamQueueReader* m_readers[kMaxReaders] = {};
  int m_readerCount = 0;
  StreamFormat m_format;
  std::string m_unrelayableCodec;
  std::unique_ptr<std::uint8_t[]> m_endOfStreamBytes;
  PoolBuffer m_endOfStream;
  DropCounts m_drops;
  CTraceThrottle m_ringFullTrace{kDropTraceIntervalMs};
};

}  // namespace orun
