#pragma once
// The 120-slot hand-over of received datagrams from a receive-buffering
// thread to one client's receive thread. A slot is free while its pointer is
// null; the producer fills a free slot (release), the consumer reads it
// (acquire) and clears it (release) when done, so no index is shared.
//
// Threads: Push from the receive-buffering thread that owns the client's
// audio address (one producer); Front, PopFront, Enable and Flush from the
// client's receive thread (one consumer).
#include <array>
#include <atomic>
#include <cstdint>

namespace orun {

struct PoolBuffer;

class CAudioReceiveQueue {
 public:
  static constexpr std::uint32_t kSlots = 120;

  // Releases buffers left from an earlier run, then takes pushes again;
  // labelText names the client in the traces (cut to 49 characters).
  void Enable(const char* labelText);
  // Disables the queue and releases every queued buffer.
  void Flush();
  bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }

  // Adds a reference to the buffer and queues it; false (traced) when the
  // queue is disabled or full.
  [[nodiscard]] bool Push(PoolBuffer* buffer);
  // The buffer at the read position, or nullptr.
  PoolBuffer* Front() const { return m_slots[m_read].load(std::memory_order_acquire); }
  // Frees the read slot (the caller releases the buffer itself).
  void PopFront();

 private:
  void ReleaseAll();

  std::array<std::atomic<PoolBuffer*>, kSlots> m_slots{};
  std::uint32_t m_read = 0;               // consumer only
  std::atomic<std::uint32_t> m_write{0};  // written by the producer; the consumer aligns to it when (re)enabling
  std::atomic<bool> m_enabled{false};
  char m_label[50] = {};      // written by Enable before the enabled flag (release)
};

}  // namespace orun
