#pragma once
// The order-keeping front of a connection's outgoing queue. A client's
// initial configuration can be far larger than its session queue (a panel
// with 1,100 selectors gets more than 1,100 label records), and a full queue
// refuses what does not fit. Everything the client handler sends goes
// through this front instead: a message goes straight into the queue while
// the queue has room beyond a reserve, and otherwise waits here; Feed (every
// pass of the connection thread) moves waiting messages on as the queue
// drains. Once one message waits, every later one waits behind it, so the
// client receives all of them in the order they were sent.
//
// The reserve (a tenth of the queue) is left for the other threads that push
// into a session queue (broadcasts, restores of other clients), whose pushes
// this front does not see.
//
// Every message is checked against the message catalogue (or the message
// list a link of its own names) before it is accepted, so no payload of a
// size its message cannot have leaves.
//
// Threads: the connection thread that owns the handler alone calls every
// operation; the target queue locks itself.
#include <cstdint>
#include <deque>
#include <memory>

#include "common/net/CMessageFifo.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageSend.h"

namespace orun {

class CPacedQueue {
 public:
  // A link's message list: the check of a payload and the name of an id.
  struct MessageList {
    PayloadCheck (*check)(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes);
    const char* (*name)(std::uint16_t id);
  };

  CPacedQueue() = default;
  explicit CPacedQueue(MessageList list) : m_list(list) {}
  CPacedQueue(const CPacedQueue&) = delete;
  CPacedQueue& operator=(const CPacedQueue&) = delete;

  // The queue messages go to (nullptr: none); forgets what was waiting.
  void SetTarget(CMessageFifo* queue);
  CMessageFifo* Target() const { return m_target; }

  // Each returns false (traced, nothing queued) when the payload does not
  // fit the message, there is no target or the target is disabled.
  // A copy of the payload is taken.
  [[nodiscard]] bool Copy(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  // The payload is read when the message is framed: it must live as long
  // as the configuration it belongs to.
  [[nodiscard]] bool Reference(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  [[nodiscard]] bool Owned(MessageId id, std::uint16_t parameter, BuiltPayload payload);
  [[nodiscard]] bool Empty(MessageId id, std::uint16_t parameter) { return Reference(id, parameter, nullptr, 0); }

  // Moves waiting messages into the queue while it has room.
  void Feed();
  std::size_t WaitingCount() const { return m_waiting.size(); }

 private:
  struct Message {
    std::uint16_t id = 0;
    std::uint16_t parameter = 0;
    const std::uint8_t* reference = nullptr;
    std::unique_ptr<std::uint8_t[]> owned;
    std::uint32_t length = 0;
  };

  enum class Direct : std::uint8_t { Pushed, Wait, Refused };
  bool Accept(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  // Runs push when nothing waits and the queue has room beyond the reserve.
  template <typename PushFn>
  Direct TryDirect(PushFn&& push);
  bool HasRoom() const;
  // Pushes one message; false when the queue refused it.
  bool PushNow(const Message& message);
  bool Add(Message message);

  MessageList m_list{&CheckMessagePayload, &MessageName};
  CMessageFifo* m_target = nullptr;
  std::deque<Message> m_waiting;
};

}  // namespace orun
