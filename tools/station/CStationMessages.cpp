/*
 * Collects what the connection thread reports about a link and lets another thread wait for it. A
 * new message, the login turn and the link's end are stored under m_mutex and followed by a notify
 * on m_changed, where the waits sleep and look again after each wake. Messages are only appended,
 * so an index returned by a wait stays valid for At and a later wait can go on from the next one.
 * WaitUntilSent is different: it polls the outgoing queue.
 */
#include "tools/station/CStationMessages.h"

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "common/base/LittleEndian.h"
#include "common/net/CMessageFifo.h"
#include "common/net/ClientServerMessages.h"
#include "common/records/LabelRecord.h"
#include "platform/Text.h"
#include "platform/Clock.h"

namespace orun {

void CStationMessages::Record(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) {
  StationMessage message{id, parameter, {}};
  // A length of zero or less leaves the payload empty, and the pointer is not read.
  if (length > 0) message.payload.assign(payload, payload + length);
  {
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(message));
    // Printed under the lock, so EchoTo's replay and the live lines neither repeat nor miss a
    // message.
    if (m_echo) Echo(m_received.back());
  }
  m_changed.notify_all();
}

void CStationMessages::NoteLoginTurn() {
  {
    std::lock_guard lock(m_mutex);
    m_loginTurn = true;
  }
  m_changed.notify_all();
}

void CStationMessages::Changed() {
  // Through the mutex, so a waiter between its check and its sleep is not missed.
  { std::lock_guard lock(m_mutex); }
  m_changed.notify_all();
}

void CStationMessages::NoteLinkStarted() {
  // m_received is kept, so indexes go on counting across links and a step should wait from the
  // current count.
  std::lock_guard lock(m_mutex);
  m_linkEnded = false;
  m_loginTurn = false;
}

void CStationMessages::NoteLinkEnded() {
  {
    std::lock_guard lock(m_mutex);
    m_linkEnded = true;
  }
  // The condition cannot wake a thread that sleeps on descriptors, so the link's end is signalled
  // both ways.
  m_linkEndedWake.Signal();
  m_changed.notify_all();
}

bool CStationMessages::WaitForLoginTurn(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_loginTurn || m_linkEnded; });
  // A turn followed by the link's end counts as failure, even if the waiter wakes only after both.
  return m_loginTurn && !m_linkEnded;
}

namespace {
constexpr std::uint16_t kFirstConfigurationRecordId = 2000, kLastConfigurationRecordId = 2099;

// What a few panel messages carry, on a line of its own before the message's:
// "call notification on|off LABEL", "selectors: LABEL/TYPE ...", "label
// LABEL: NAME" (the long external name), "selector status LABEL: status S
// state X", "release remote talk LABEL: reason R" and "systems connected:
// BIT ..." (or "none").
void EchoContent(CStationOutput& out, const StationMessage& message) {
  const std::uint16_t id = message.id;
  const std::uint8_t* p = message.payload.data();
  const std::size_t length = message.payload.size();
  if ((id == Id(MessageId::DESKSET_CALL_NOTIFICATION_ON) || id == Id(MessageId::DESKSET_CALL_NOTIFICATION_OFF)) &&
      length >= 2) {
    out.Line("call notification %s %u", id == Id(MessageId::DESKSET_CALL_NOTIFICATION_ON) ? "on" : "off",
             static_cast<unsigned>(GetLe16(p)));
  } else if (id == Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS) && length >= 28) {
    // The count comes from the message, so the loop also stops at the last whole 10-byte entry:
    // with 47 bytes the first entry ends at 38 and is printed, the second would end at 48 and is
    // not, whatever the count says. A negative count prints no entries.
    const int count = static_cast<std::int16_t>(GetLe16(p + 24));
    std::string entries;
    for (int i = 0; i < count && 28 + 10 * static_cast<std::size_t>(i + 1) <= length; ++i) {
      const std::uint8_t* entry = p + 28 + 10 * i;
      entries += " " + std::to_string(static_cast<std::int16_t>(GetLe16(entry))) + "/" + std::to_string(entry[2]);
    }
    out.Line("selectors:%s", entries.c_str());
  } else if (id == Id(MessageId::SELECTOR_STATUS_INDICATION) && length == sizeof(SelectorStatusPayload)) {
    out.Line("selector status %u: status %u state %u", static_cast<unsigned>(GetLe16(p)),
             static_cast<unsigned>(GetLe32(p + offsetof(SelectorStatusPayload, status))),
             static_cast<unsigned>(p[offsetof(SelectorStatusPayload, state)]));
  } else if (id == Id(MessageId::RELEASE_REMOTE_TALK_REQUEST) && length == sizeof(ReleaseRemoteTalkPayload)) {
    out.Line("release remote talk %u: reason %u", static_cast<unsigned>(GetLe16(p + 2)),
             static_cast<unsigned>(p[offsetof(ReleaseRemoteTalkPayload, reason)]));
  } else if (id == Id(MessageId::SYSTEM_CONNECTION_STATE_CHANGE)) {
    std::string systems;
    // Bits count from the lowest bit of the first byte: a second byte of 4 gives bit 10.
    for (std::size_t bit = 0; bit < 8 * length; ++bit)
      if (p[bit / 8] & (1u << (bit % 8))) systems += " " + std::to_string(bit);
    out.Line("systems connected:%s", systems.empty() ? " none" : systems.c_str());
  } else if (id == Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE) && length == sizeof(tagLabelInfo)) {
    tagLabelInfo record;
    // Copied out because the payload bytes need not be aligned for the record.
    std::memcpy(&record, p, sizeof record);
    std::u16string_view name(record.externalNameLong, std::size(record.externalNameLong));
    // A name that fills the field has no terminator; find then gives npos and substr keeps the
    // whole field.
    name = name.substr(0, name.find(u'\0'));
    out.Line("label %u: %s", static_cast<unsigned>(message.parameter), Utf16ToUtf8(name).c_str());
  }
}
}  // namespace

// Needs m_mutex held and m_echo set. The content line, if the message has one, comes before the
// "received" line.
void CStationMessages::Echo(const StationMessage& message) {
  EchoContent(*m_echo, message);
  const std::uint16_t id = message.id;
  if (id == Id(MessageId::LABEL_VOICE_ACTIVITY_INDICATION) && message.payload.size() == sizeof(LabelVoiceActivityPayload)) {
    const std::uint8_t* p = message.payload.data();
    m_echo->Line("received %u %s label %u state %u spare %u", static_cast<unsigned>(id), MessageName(id),
                 static_cast<unsigned>(GetLe16(p)), static_cast<unsigned>(p[2]), static_cast<unsigned>(p[3]));
    return;
  }
  // Configuration records show their size: older clients get shorter ones.
  if (id >= kFirstConfigurationRecordId && id <= kLastConfigurationRecordId) {
    m_echo->Line("received %u %s bytes %zu", static_cast<unsigned>(id), MessageName(id), message.payload.size());
    return;
  }
  m_echo->Line("received %u %s", static_cast<unsigned>(id), MessageName(id));
}

void CStationMessages::EchoTo(CStationOutput* output) {
  std::lock_guard lock(m_mutex);
  m_echo = output;
  if (!m_echo) return;
  // The label states a panel gets as it comes online arrive during the login.
  for (const StationMessage& message : m_received)
    if (message.id == Id(MessageId::LABEL_VOICE_ACTIVITY_INDICATION)) Echo(message);
}

int CStationMessages::WaitForMessage(std::initializer_list<MessageId> ids, std::size_t from, int timeoutMs) {
  // One deadline for the whole call, so a stream of unwanted messages cannot prolong the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(m_mutex);
  for (;;) {
    for (std::size_t i = from; i < m_received.size(); ++i) {
      const std::uint16_t id = m_received[i].id;
      if (std::any_of(ids.begin(), ids.end(), [id](MessageId wanted) { return Id(wanted) == id; }))
        return static_cast<int>(i);
    }
    // Skips what was already searched after the next wake; max keeps a start that lies beyond the
    // messages received so far.
    from = std::max(from, m_received.size());
    // Checked after the search, so a wanted message that arrived before the link ended is still
    // found.
    if (m_linkEnded) return -1;
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) return -1;
  }
}

bool CStationMessages::WaitForMore(std::size_t count, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  // The wait also succeeds when the link ends, so the size is compared again. With a count of 3,
  // only a fourth message gives true.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_received.size() > count || m_linkEnded; }) &&
         m_received.size() > count;
}

bool CStationMessages::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  // The condition runs with m_mutex held, so it must not call this object's locking methods. The
  // link's end wakes this wait but does not finish it.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
}

bool CStationMessages::WaitUntilOrLinkEnd(const std::function<bool()>& condition, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  // True can mean either the condition or the link's end; the caller has to tell them apart, for
  // example with HasLinkEnded.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_linkEnded || condition(); });
}

StationMessage CStationMessages::At(std::size_t index) const {
  std::lock_guard lock(m_mutex);
  // Returns a copy, since a later push_back may move the stored messages. An index past the end
  // gives an empty message with id 0.
  return index < m_received.size() ? m_received[index] : StationMessage{};
}

bool CStationMessages::HasLinkEnded() const {
  std::lock_guard lock(m_mutex);
  return m_linkEnded;
}

std::size_t CStationMessages::ReceivedCount() const {
  std::lock_guard lock(m_mutex);
  return m_received.size();
}

bool CStationMessages::WaitUntilSent(CMessageFifo& queue, int timeoutMs) {
  const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  // An empty queue gives true even after the link has ended; with messages left, the link's end or
  // the deadline gives false.
  while (queue.HasMessages()) {
    if (HasLinkEnded() || MonotonicMs() >= deadline) return false;
    SleepMs(1);
  }
  return true;
}

}  // namespace orun
