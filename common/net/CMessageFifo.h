#pragma once
// The outgoing queue of one connection handler: a fixed ring of messages that
// the link's connection thread turns into control frames (ControlFrame.h).
// A queue of capacity N holds at most N-1 messages. Capacities in use: 50 (a
// handler's own queue, a client's session), 1,150 (a server client session),
// 1,000 (a trunk link), 23,100 (a failover link's configuration queue).
//
// Threads: any thread may push; producers serialise on m_mutex, fill the
// entry at m_write and then publish m_write with release. Exactly one
// consumer (the connection thread that owns the handler) calls HasMessages,
// Front, PopFrame, DropFront, DrainFrames and DisableAndFlush without the lock: it
// reads m_write with acquire, so the entry it reads is complete, and frees a
// slot by storing m_read with release after it has finished with the entry.
// When it has drained the queue, the consumer puts both positions back to the
// first entry under m_mutex (RewindWhenEmpty).
// Enable and DisableAndFlush change m_enabled under m_mutex, so no push can
// land behind a flush and leak onto the next link. The destructor runs when
// no thread uses the queue any more; it frees owned payloads still queued.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/CWakeFd.h"

#include "common/net/ControlFrame.h"

namespace orun {

// Capacities of the queues in use (each holds one message less).
inline constexpr std::uint16_t kHandlerQueueCapacity = 50;         // every handler's own queue, a client's session
inline constexpr std::uint16_t kServerSessionQueueCapacity = 1150;  // a server client session
inline constexpr std::uint16_t kTrunkQueueCapacity = 1000;          // a trunk link
inline constexpr std::uint16_t kFailoverSyncQueueCapacity = 23100;  // configuration sync of a failover link

// One queued message. Left uninitialised when a queue is made: only the
// entries between the read and write positions are read, each written by
// its push, so the pages of a thousand sessions' queues are not touched
// while a server starts (a failover take-over waits on it).
struct MessageFifoEntry {
  static constexpr std::uint32_t kInlineBytes = 16;  // status answers, talk/listen requests, label ids, flags
  std::uint32_t idWord;                              // id low half, parameter high half; removed: all ones
  std::uint32_t length;                              // payload bytes
  const std::uint8_t* payload;                       // inlineBytes, an owned heap block or the caller's table
  std::uint8_t inlineBytes[kInlineBytes];
};
// 32 bytes, a thousand queues of 1,150: whether an entry owns its block is
// kept beside the entries (CMessageFifo::m_owned), not in them.
static_assert(sizeof(MessageFifoEntry) == 32);

class CMessageFifo {
 public:
  // Largest payload accepted: its frame length must fit the frame writer's int room.
  static constexpr std::uint32_t kMaxPayloadBytes = 0x7FFFFFFFu - kFrameOverheadBytes;

  explicit CMessageFifo(std::uint16_t capacity);
  ~CMessageFifo();
  CMessageFifo(const CMessageFifo&) = delete;
  CMessageFifo& operator=(const CMessageFifo&) = delete;

  // A new queue is disabled: pushes are refused until Enable.
  void Enable();
  // The consumer's wake-up: signalled after every push, so the consumer can
  // sleep until a message arrives. nullptr: none. When this returns, no push
  // signals the previous one any more.
  void SetWake(CWakeFd* wake);
  // Consumer thread. Refuses further pushes, then removes every queued entry.
  void DisableAndFlush();
  bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }

  // Producers. Each returns false, and queues nothing, when the queue is
  // disabled, full (traced and counted: the queue keeps what it had), the
  // payload is null with a non-zero length, or the length is above
  // kMaxPayloadBytes. Copies of at most kInlineBytes (16) are kept inline.
  [[nodiscard]] bool PushMessage(std::uint16_t id, std::uint16_t parameter, const void* payload,
                                 std::uint32_t length);
  [[nodiscard]] bool PushCombined(std::uint32_t idWord, const void* payload, std::uint32_t length);
  // Queues the caller's pointer: the bytes must stay valid and unchanged
  // until framed (tables that live for the program's run).
  [[nodiscard]] bool PushReference(std::uint16_t id, std::uint16_t parameter, const void* payload,
                                   std::uint32_t length);
  [[nodiscard]] bool PushReferenceCombined(std::uint32_t idWord, const void* payload, std::uint32_t length);
  // The queue takes the heap block; a refused block is freed here.
  [[nodiscard]] bool PushOwned(std::uint16_t id, std::unique_ptr<std::uint8_t[]> payload, std::uint32_t length);
  [[nodiscard]] bool PushOwned(std::uint16_t id, std::uint16_t parameter, std::unique_ptr<std::uint8_t[]> payload,
                               std::uint32_t length);

  // Consumer thread.
  bool HasMessages() const;
  // The oldest entry, null when none; valid until DropFront.
  const MessageFifoEntry* Front() const;
  // Frames the oldest entry into buffer and removes it; *written is the frame
  // length, or 0 (entry kept) when it does not fit in room or nothing is queued.
  void PopFrame(FrameForm form, std::uint8_t* buffer, int room, int* written);
  void DropFront();
  // Frames entries into buffer after its first usedBytes until the queue is
  // empty or the next frame does not fit; returns the new used byte count.
  // An entry whose frame is larger than the whole buffer could never leave
  // the queue and would block the link: it is removed with an error.
  int DrainFrames(FrameForm form, std::uint8_t* buffer, int bufferBytes, int usedBytes);

  std::uint16_t GetCapacity() const { return m_capacity; }
  // Any thread: how many more messages the queue takes now. A snapshot:
  // other producers and the consumer may change it at once, so a producer
  // that paces its pushes by it keeps a margin.
  std::uint16_t FreeEntries() const;
  // Messages refused because the queue was full or dropped as too large.
  std::uint32_t GetDropCount() const { return m_dropCount.load(std::memory_order_relaxed); }

 private:
  enum class Copy { Inline, Heap, Reference, Owned };
  bool Push(std::uint32_t idWord, const void* payload, std::uint32_t length, Copy copy,
            std::unique_ptr<std::uint8_t[]> owned);
  std::uint16_t Next(std::uint16_t position) const {
    return static_cast<std::uint16_t>(position + 1 == m_capacity ? 0 : position + 1);
  }
  void CountDrop() { m_dropCount.fetch_add(1, std::memory_order_relaxed); }
  // Consumer: an emptied queue starts again at its first entry, so a queue
  // that rarely holds more than a few messages keeps using the same few
  // entries (and pages) instead of walking its whole ring, which made every
  // page of a thousand sessions' rings resident over the first twenty
  // minutes of a run.
  void RewindWhenEmpty();

  std::atomic<std::uint16_t> m_read{0};  // written by the consumer only
  std::atomic<bool> m_enabled{false};    // written under m_mutex, read by pushers and the consumer
  std::unique_ptr<MessageFifoEntry[]> m_entries;
  std::unique_ptr<std::uint8_t[]> m_owned;  // per entry, 1: its heap block is freed when it is removed
  const std::uint16_t m_capacity;
  std::atomic<std::uint16_t> m_write{0};  // written by producers under m_mutex
  std::mutex m_mutex;
  CWakeFd* m_wake = nullptr;  // guarded by m_mutex
  std::atomic<std::uint32_t> m_dropCount{0};
};

}  // namespace orun
