#include "tools/station/CStationClient.h"

#include <algorithm>
#include <chrono>

#include "common/base/LittleEndian.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageSend.h"
#include "platform/Clock.h"

namespace orun {

void CStationClient::ProcessState() {
  if (GetProtocolState() != kLoginState) return;
  SetProtocolState(kLoggingInState);
  {
    std::lock_guard lock(m_mutex);
    m_loginTurn = true;
  }
  m_changed.notify_all();
}

bool CStationClient::WaitForLoginTurn(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_loginTurn || m_linkEnded; });
  return m_loginTurn && !m_linkEnded;
}

void CStationClient::OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, int length) {
  StationMessage message{id, parameter, {}};
  if (length > 0) message.payload.assign(payload, payload + length);
  {
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(message));
    if (m_echo) Echo(m_received.back());
  }
  m_changed.notify_all();
}

namespace {
constexpr std::uint16_t kFirstConfigurationRecordId = 2000, kLastConfigurationRecordId = 2099;
}  // namespace

void CStationClient::Echo(const StationMessage& message) {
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

void CStationClient::EchoTo(CStationOutput* output) {
  std::lock_guard lock(m_mutex);
  m_echo = output;
  if (!m_echo) return;
  // The label states a panel gets as it comes online arrive during the login.
  for (const StationMessage& message : m_received)
    if (message.id == Id(MessageId::LABEL_VOICE_ACTIVITY_INDICATION)) Echo(message);
}

void CStationClient::OnDisconnected() {
  {
    std::lock_guard lock(m_mutex);
    m_linkEnded = true;
  }
  m_changed.notify_all();
}

int CStationClient::WaitForMessage(std::initializer_list<MessageId> ids, std::size_t from, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(m_mutex);
  for (;;) {
    for (std::size_t i = from; i < m_received.size(); ++i) {
      const std::uint16_t id = m_received[i].id;
      if (std::any_of(ids.begin(), ids.end(), [id](MessageId wanted) { return Id(wanted) == id; }))
        return static_cast<int>(i);
    }
    from = std::max(from, m_received.size());
    if (m_linkEnded) return -1;
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) return -1;
  }
}

bool CStationClient::WaitForMore(std::size_t count, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_received.size() > count || m_linkEnded; }) &&
         m_received.size() > count;
}

StationMessage CStationClient::At(std::size_t index) const {
  std::lock_guard lock(m_mutex);
  return index < m_received.size() ? m_received[index] : StationMessage{};
}

bool CStationClient::HasLinkEnded() const {
  std::lock_guard lock(m_mutex);
  return m_linkEnded;
}

std::size_t CStationClient::ReceivedCount() const {
  std::lock_guard lock(m_mutex);
  return m_received.size();
}

bool CStationClient::Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return QueueChecked(GetOwnQueue(), id, parameter, payload, length);
}

bool CStationClient::SendUnchecked(std::uint16_t id, std::uint16_t parameter, const void* payload,
                                   std::uint32_t length) {
  return GetOwnQueue().PushMessage(id, parameter, payload, length);
}

bool CStationClient::WaitUntilSent(int timeoutMs) {
  const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  while (GetOwnQueue().HasMessages()) {
    if (HasLinkEnded() || MonotonicMs() >= deadline) return false;
    SleepMs(1);
  }
  return true;
}

}  // namespace orun
