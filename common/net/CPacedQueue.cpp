/*
 * Each send is checked, then goes straight to the target queue or onto a waiting list that Feed
 * empties from the front. Copy, Reference and Owned start with Accept and share TryDirect, which
 * chooses between pushing now, waiting and giving up. A true result therefore means pushed or
 * waiting, not sent. SetTarget comes first, since Accept refuses everything without a target.
 */
#include "common/net/CPacedQueue.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {
namespace {
constexpr std::uint32_t kTrace = TraceCode(kTraceClientHandler);
}  // namespace

void CPacedQueue::SetTarget(CMessageFifo* queue) {
  m_target = queue;
  m_waiting.clear();
}

bool CPacedQueue::Accept(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  const PayloadCheck check = m_list.check(Id(id), parameter, static_cast<const std::uint8_t*>(payload), length);
  if (check != PayloadCheck::Ok) {
    TraceError(kTrace, "***ERROR*** Not sending %s (%u bytes): %s", m_list.name(Id(id)), length,
               PayloadCheckText(check));
    return false;
  }
  return m_target != nullptr && m_target->IsEnabled();
}

// Needs a target: TryDirect runs only after Accept has found one, and Feed tests for it. A
// capacity of 1,150 gives a reserve of 115, so at least 116 entries must be free.
bool CPacedQueue::HasRoom() const {
  const std::uint16_t reserve = static_cast<std::uint16_t>(m_target->GetCapacity() / 10);
  return m_target->FreeEntries() > reserve;
}

bool CPacedQueue::PushNow(const Message& message) {
  // An owned payload is pushed as a copy: a refused push then loses nothing,
  // and the message can wait for the next pass.
  if (message.owned) return m_target->PushMessage(message.id, message.parameter, message.owned.get(), message.length);
  return m_target->PushReference(message.id, message.parameter, message.reference, message.length);
}

template <typename PushFn>
CPacedQueue::Direct CPacedQueue::TryDirect(PushFn&& push) {
  // The waiting list is tested first, because a push past it would overtake older messages even
  // after the queue has drained.
  if (!m_waiting.empty() || !HasRoom()) return Direct::Wait;
  if (push()) return Direct::Pushed;
  // Refused: disabled (nothing to wait for) or other producers took the reserve.
  return m_target->IsEnabled() ? Direct::Wait : Direct::Refused;
}

bool CPacedQueue::Add(Message message) {
  const Direct direct = TryDirect([&] { return PushNow(message); });
  if (direct != Direct::Wait) return direct == Direct::Pushed;
  m_waiting.push_back(std::move(message));
  return true;
}

bool CPacedQueue::Copy(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  if (!Accept(id, parameter, payload, length)) return false;
  // Straight into the queue, which keeps a small payload inline: an answer
  // to a status report allocates nothing. A copy is made only to wait.
  const Direct direct = TryDirect([&] { return m_target->PushMessage(Id(id), parameter, payload, length); });
  if (direct != Direct::Wait) return direct == Direct::Pushed;
  Message message;
  message.id = Id(id);
  message.parameter = parameter;
  message.length = length;
  // An empty message leaves both pointers null, so PushNow later takes the reference path, which
  // accepts null with length zero.
  if (length != 0) {
    message.owned.reset(new std::uint8_t[length]);
    std::memcpy(message.owned.get(), payload, length);
  }
  m_waiting.push_back(std::move(message));
  return true;
}

bool CPacedQueue::Reference(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  if (!Accept(id, parameter, payload, length)) return false;
  Message message;
  message.id = Id(id);
  message.parameter = parameter;
  message.reference = static_cast<const std::uint8_t*>(payload);
  message.length = length;
  return Add(std::move(message));
}

bool CPacedQueue::Owned(MessageId id, std::uint16_t parameter, BuiltPayload payload) {
  // Stops a null block with a length before the check is handed its pointer.
  if (payload.length != 0 && !payload.bytes) return false;
  if (!Accept(id, parameter, payload.bytes.get(), payload.length)) return false;
  Message message;
  message.id = Id(id);
  message.parameter = parameter;
  message.owned = std::move(payload.bytes);
  message.length = payload.length;
  return Add(std::move(message));
}

void CPacedQueue::Feed() {
  if (m_target == nullptr) return;
  while (!m_waiting.empty() && HasRoom()) {
    if (!PushNow(m_waiting.front())) {
      // A message refused by an enabled queue stays at the front for the next pass, keeping the
      // order. A disabled queue takes nothing, so the list is dropped and cannot turn up after a
      // later Enable.
      if (!m_target->IsEnabled()) m_waiting.clear();
      return;
    }
    m_waiting.pop_front();
  }
}

}  // namespace orun
