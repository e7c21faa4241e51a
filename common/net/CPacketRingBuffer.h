#pragma once
// A byte ring (or block ring) with start/stop control of its output: the
// receive filter uses it as a jitter buffer that fills before it plays, the
// transmit side as a hand-over between capture and network threads.
//
// Threads: one writer and one reader, no lock. The writer alone advances the
// write index, the reader alone the read index; each publishes its index with
// release after the bytes it copied, and loads the other's with acquire, so
// the bytes between them are always complete. The output and input flags may
// be flipped by either side; they are atomics. Sizes are set before use.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/PrefetchForWriting.h"
#include "platform/HugePageMemory.h"

namespace orun {

// Line-aligned, so that the state a reader or writer touches (kStateBytes)
// is one cache line, not two. The ring and its buffer live in huge pages
// (platform/HugePageMemory.h): the server's mixer and send workers walk a
// thousand of them every cycle.
class alignas(64) CPacketRingBuffer {
 public:
  ORUN_HUGE_PAGE_OBJECTS
  // Block ring of blocks x blockSize bytes.
  CPacketRingBuffer(std::uint32_t blocks, std::uint16_t blockSize, const char* name);
  // Byte ring.
  CPacketRingBuffer(std::uint32_t bytes, const char* name);
  ~CPacketRingBuffer();
  CPacketRingBuffer(const CPacketRingBuffer&) = delete;
  CPacketRingBuffer& operator=(const CPacketRingBuffer&) = delete;

  // Always true: full rings and disabled input drop and count.
  bool Write(const void* bytes, std::uint32_t length);
  // length: in, the bytes wanted; out, the bytes read.
  void Read(void* buffer, std::uint32_t& length);
  // The reader drops the oldest length bytes (at most what is held) unread,
  // without counting an underrun; returns the bytes dropped.
  std::uint32_t Discard(std::uint32_t length);

  // In place, for a writer that would only make a block in a buffer of its
  // own to copy it: free room for length bytes in one piece at the write end
  // (null where it wraps, the ring is full or input is disabled: Write them,
  // which drops, counts and traces as always). CommitWrite publishes the
  // bytes made there exactly as Write would have taken them.
  void* WriteSpace(std::uint32_t length);
  bool CommitWrite(std::uint32_t length) { return Put(nullptr, length); }
  // The same for a reader that would only copy a block out to read it: the
  // oldest length bytes in one piece (null where they wrap, fewer are held
  // or the output is stopped: Read them, which counts and stops as always).
  // CommitRead frees them exactly as Read would have taken them.
  const void* ReadSpace(std::uint32_t length) const;
  void CommitRead(std::uint32_t length) {
    m_readIndex.store(Advance(m_readIndex.load(std::memory_order_relaxed), length), std::memory_order_release);
  }
  bool HasMinimumFill();

  void StopOutput();
  void StartOutput() {
    m_outputStopped.store(false, std::memory_order_release);
    // release: whoever takes the mark (acquire) sees the output started.
    if (m_startMark) m_startMark->fetch_or(m_startBit, std::memory_order_release);
  }
  // Before use: a bit that every start of the output (StartOutput, or a
  // write past the resume fill) also sets, so a reader of many rings finds
  // those that may play without looking at each. Whoever clears it looks at
  // IsOutputStopped again afterwards.
  void SetStartMark(std::atomic<std::uint64_t>* word, std::uint64_t bit) {
    m_startMark = word;
    m_startBit = bit;
  }
  void DisableInput();
  void EnableInput() { m_inputDisabled.store(false, std::memory_order_release); }
  void EnableStopOnUnderrun() { m_stopOnUnderrun = true; }
  void SetMaximumFill(std::uint32_t blocks) { m_maximumFill = blocks * m_blockSize; }
  void SetResumeFill(std::uint32_t blocks) { m_resumeFill = blocks * m_blockSize; }
  void SetMinimumFill(std::uint32_t bytes) { m_minimumFill = bytes; }
  // Before use. Off: a full ring only counts its drops (GetDroppedCount), for
  // writers that must not trace (the server's mixer and receive threads).
  void SetFullTraced(bool on) { m_fullTraced = on; }
  void SetName(const char* name);
  // Usable size, never above the allocated one; only while the ring is empty.
  void SetSize(std::uint32_t bytes);
  void Reset();

  // Hints for a thread that serves many rings in turn, issued a few rings
  // ahead so that the misses overlap: Prefetch fetches the ring's own
  // state, then (once that is in) PrefetchRead or PrefetchWrite the bytes
  // the next Read or Write (or WriteSpace) of length bytes would touch.
  // They change nothing and cost nothing but the fetches.
  void Prefetch() const { __builtin_prefetch(this); }
  void PrefetchRead(std::uint32_t length) const { PrefetchBytes(m_readIndex.load(std::memory_order_relaxed), length, false); }
  void PrefetchWrite(std::uint32_t length) const { PrefetchBytes(m_writeIndex.load(std::memory_order_relaxed), length, true); }

  std::uint32_t GetFillLevel() const;
  std::uint32_t GetFillBlocks() const { return m_blockSize ? GetFillLevel() / m_blockSize : 0; }
  bool IsOutputStopped() const { return m_outputStopped.load(std::memory_order_acquire); }
  bool IsInputDisabled() const { return m_inputDisabled.load(std::memory_order_acquire); }
  std::uint32_t GetUnderrunCount() const { return m_underrunCount.load(std::memory_order_relaxed); }
  std::uint32_t GetDroppedCount() const { return m_droppedCount.load(std::memory_order_relaxed); }
  std::uint32_t GetUsableSize() const { return m_usableSize; }

 private:
  void Allocate(std::uint32_t bytes);
  // Write, with bytes null where they are already in place.
  bool Put(const void* bytes, std::uint32_t length);
  // Both indices stay below the usable size and no step passes a whole
  // ring, so a compare does what a division would (once per call, on every
  // ring a thread serves each cycle).
  std::uint32_t Fill(std::uint32_t write, std::uint32_t read) const {
    return write >= read ? write - read : write + m_usableSize - read;
  }
  std::uint32_t Advance(std::uint32_t position, std::uint32_t length) const {
    const std::uint32_t next = position + length;
    return next >= m_usableSize ? next - m_usableSize : next;
  }
  // The members down to m_droppedCount: the object's first line, which
  // Prefetch fetches.
  static constexpr std::size_t kStateBytes = 64;
  void PrefetchBytes(std::uint32_t position, std::uint32_t length, bool forWrite) const {
    if (position >= m_usableSize) return;  // no buffer, or the size is changing
    const std::uint8_t* first = m_buffer + position;
    const std::uint8_t* end = first + (length < m_usableSize - position ? length : m_usableSize - position);
    for (const std::uint8_t* p = first; p < end; p += kLineBytes) {
      if (forWrite) PrefetchForWriting(p);
      else __builtin_prefetch(p, 0);
    }
    if (end > first) {  // the last line, where first is not on a line start
      if (forWrite) PrefetchForWriting(end - 1);
      else __builtin_prefetch(end - 1, 0);
    }
  }

  static constexpr std::uint32_t kLineBytes = 64;

  // What Read, Write, WriteSpace and the start/stop calls touch comes
  // first, in kStateBytes (see Prefetch); the name, read only when
  // tracing, last. The buffer starts on a cache line, so blocks of whole
  // lines lie on lines (a writer may stream them past the caches); it holds
  // m_allocatedSize bytes, at least one.
  std::uint8_t* m_buffer = nullptr;
  std::atomic<std::uint32_t> m_writeIndex{0};
  std::atomic<std::uint32_t> m_readIndex{0};
  std::uint32_t m_usableSize = 0;
  std::uint32_t m_maximumFill = 0;
  std::uint32_t m_resumeFill = 0;
  std::uint32_t m_minimumFill = 0;
  std::atomic<bool> m_outputStopped{false};
  std::atomic<bool> m_stopWhenDrained{false};
  std::atomic<bool> m_inputDisabled{false};
  bool m_stopOnUnderrun = false;
  bool m_fullTraced = true;
  bool m_fullReported = false;            // writer only
  bool m_disabledReported = false;        // writer only
  std::uint16_t m_overMaximumCount = 0;   // writer only
  std::atomic<std::uint64_t>* m_startMark = nullptr;
  std::uint64_t m_startBit = 0;
  std::atomic<std::uint32_t> m_underrunCount{0};
  std::atomic<std::uint32_t> m_droppedCount{0};
  std::uint16_t m_blockSize = 0;
  std::uint32_t m_allocatedSize = 0;
  std::string m_name;  // at most 59 characters; prefix of log lines
};

}  // namespace orun
