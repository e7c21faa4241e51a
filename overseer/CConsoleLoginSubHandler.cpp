/*
 * Logs the console in over one link and then keeps the link's own state in step with what the
 * server sends. ProcessState sends the request and later the status polls; OnMessage passes
 * incoming messages through DispatchMessage to an On specialisation, or to the general On, which
 * only traces and forwards to the inbox. The outcome reaches the user-interface thread through
 * atomics and a text behind a mutex, and what they describe is stored before m_loginFinished is
 * raised. Per-link values are reset in OnConnected, the flags and the poll in OnDisconnected.
 */
#include "overseer/CConsoleLoginSubHandler.h"

#include <cstring>
#include <ctime>

#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "common/net/AdministrationMessages.h"
#include "common/net/CMessageFifo.h"
#include "common/net/MessageDispatch.h"
#include "common/net/MessageParsers.h"
#include "common/net/MessageSend.h"
#include "common/records/DomainLoginKey.h"
#include "common/records/SystemRecords.h"
#include "overseer/CConsoleInbox.h"
#include "overseer/CConsoleSettings.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
// The fields follow each other without gaps: the name starts at 4, the password at 4 + 40 = 44 and
// the time at 44 + 40 = 84, where its 8 bytes end at 92 of the 108.
constexpr std::size_t kPasswordOffset = 44;
constexpr std::size_t kNameOffset = 4;
constexpr std::size_t kFieldBytes = 40;
constexpr std::size_t kTimeOffset = 84;

// Reasons without a case of their own get the general text; SendLoginRequest passes 0 to get it
// for a request that never left.
const char* RejectionText(std::uint8_t reason) {
  switch (reason) {
    case 1: return "Provided user name and/or password is invalid!";
    case 2: return "User is already logged on to the system!";
    case 3: return "Software version is not compatible with Server!";
    case 4: return "Login privelege has been disabled!";
    case 5: return "User name can only be used with a Deskset!";
    case 6: return "No administative priveleges assigned!";
    default: return "Login rejected!";
  }
}

}  // namespace

bool BuildAdminLoginRequest(const std::string& name, const std::string& password, bool domain,
                            std::uint16_t localPort, std::int64_t timeSeconds, std::uint8_t (&request)[108]) {
  static_assert(sizeof request == sizeof(AdminLoginRequestPayload));
  std::memset(request, 0, sizeof request);
  // One more character than the field holds, so a full field needs no terminator.
  char16_t wide[21];
  Utf8ToField(name, wide, 21);
  // Copies 40 of the array's 42 bytes. With a 20-character name all 40 are text and the terminator
  // in wide[20] stays behind.
  std::memcpy(request + kNameOffset, wide, kFieldBytes);
  Utf8ToField(password, wide, 21);
  std::memcpy(request + kPasswordOffset, wide, kFieldBytes);
  // The array last held the password in plain characters, so it is zeroed once copied.
  std::memset(wide, 0, sizeof wide);
  std::memcpy(request + kTimeOffset, &timeSeconds, sizeof timeSeconds);
  if (!domain) return true;
  // Enciphers the field in place. The local port goes into the cipher, so a domain request can be
  // built only once the link has its port, and it fits that link alone.
  return TransformDomainPassword(request + kPasswordOffset, kFieldBytes, localPort, request + kPasswordOffset);
}

CConsoleLoginSubHandler::CConsoleLoginSubHandler(CConsoleSettings& settings, CConsoleInbox& inbox,
                                                 CMessageFifo& sessionQueue)
    : m_settings(settings), m_inbox(inbox), m_sessionQueue(sessionQueue) {
  // The poll rests until the end of the login burst, when PollStatus first starts it.
  m_statusPoll.Stop();
}

void CConsoleLoginSubHandler::SetCredentials(const std::string& name, const std::string& password, bool domain) {
  m_name = name;
  m_password = password;
  m_domain = domain;
}

// The pointer leads into m_name and is good only until SetCredentials changes the name.
const char* CConsoleLoginSubHandler::Name() const { return m_name.c_str(); }

// Returns a copy made under the lock, because the connection thread may replace the text at any
// moment.
std::string CConsoleLoginSubHandler::GetRejectionText() const {
  std::lock_guard lock(m_textMutex);
  return m_rejection;
}

void CConsoleLoginSubHandler::OnConnected() {
  {
    std::lock_guard lock(m_textMutex);
    m_rejection.clear();
  }
  m_administratorIndex.store(kMasterAdministrator, std::memory_order_release);
  m_privilegeLevel.store(0, std::memory_order_release);
  // The first system options of a new link are thereby a starting point to compare with, not a
  // move of the server.
  m_serverPortsKnown = false;
}

// The rejection text is left standing, so it can still be read after the link has closed;
// OnConnected clears it.
void CConsoleLoginSubHandler::OnDisconnected() {
  m_loginFinished.store(false, std::memory_order_release);
  m_loggedIn.store(false, std::memory_order_release);
  m_statusPoll.Stop();
  m_inbox.Notify();
}

// --- States ----------------------------------------------------------------------------

void CConsoleLoginSubHandler::ProcessState() {
  switch (GetProtocolState()) {
    case kSendLoginState: SendLoginRequest(); break;
    case kLoggedInState:
      if (m_statusPoll.IsExpired()) PollStatus();
      // The queue is looked at before the exchange, so the request stays set while messages still
      // wait. The exchange then clears it, and one request gives one wake-up.
      if (m_notifyWhenDrained.load(std::memory_order_acquire) && !GetOutgoingQueue()->HasMessages() &&
          m_notifyWhenDrained.exchange(false, std::memory_order_acq_rel))
        m_inbox.Notify();
      break;
    default: break;
  }
}

// Gives the wait until the next poll, or -1 when not logged in, as there is no timed work then.
// With 300 ms gone the result is 1000 - 300 = 700; an overdue poll gives 0.
int CConsoleLoginSubHandler::TimedWorkDueWithinMs() const {
  if (GetProtocolState() != kLoggedInState) return -1;
  return static_cast<int>(m_statusPoll.IsExpired() ? 0 : kStatusPollMs - m_statusPoll.GetElapsed());
}

void CConsoleLoginSubHandler::SendLoginRequest() {
  AdminLoginRequestPayload request;
  std::uint8_t bytes[sizeof request];
  const bool built = BuildAdminLoginRequest(m_name, m_password, m_domain, GetLocalPort(),
                                            static_cast<std::int64_t>(std::time(nullptr)), bytes);
  std::memcpy(&request, bytes, sizeof request);
  std::memset(bytes, 0, sizeof bytes);
  // The state moves on even if building or queueing fails, so the next ProcessState does not send
  // a second request.
  SetProtocolState(kWaitForAnswerState);
  if (!built || !QueueMessage<MessageId::ADMIN_LOGIN_REQUEST>(*GetOutgoingQueue(), 0, request)) {
    std::lock_guard lock(m_textMutex);
    m_rejection = RejectionText(0);
    // Raised after the text is stored, so a thread that sees the login finished also finds the
    // reason.
    m_loginFinished.store(true, std::memory_order_release);
    RequestClose();
  }
  // The payload holds the password too; it can be cleared only now, after QueueMessage has read
  // it.
  std::memset(&request, 0, sizeof request);
}

void CConsoleLoginSubHandler::PollStatus() {
  m_statusPoll.Start(kStatusPollMs);
  // A full queue skips one poll; the next comes a second later.
  (void)QueueEmptyMessage<MessageId::ADMIN_SYSTEM_STATUS_REQUEST>(*GetOutgoingQueue(), 0);
}

// --- Reader ----------------------------------------------------------------------------

void CConsoleLoginSubHandler::Forward(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                      std::size_t bytes) {
  m_inbox.Push(id, parameter, payload, bytes);
}

// Everything the link does not act on itself goes to the user-interface
// thread; the records an administrator asks for are traced as they pass.
template <MessageId kId>
void CConsoleLoginSubHandler::On(std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes) {
  const int size = static_cast<int>(bytes);
  // kId is a template argument, so each instantiation ever takes just one of these branches.
  switch (kId) {
    case MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS:
    case MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS:
      // A parameter of 0xFFFF marks the default record; other values are the client's number.
      if (parameter == 0xFFFF) TraceInfo(kCode, "{-}: Processing Default %s", MessageName(Id(kId)));
      else TraceInfo(kCode, "{%s}: Processing %s for client %d", Name(), MessageName(Id(kId)), parameter);
      break;
    case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST:
      TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_CREDENTIALS_LIST (iSize: %d) ... # of Entries: %d",
                Name(), size, parameter);
      break;
    case MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS:
      TraceInfo(kCode, "[Failover] Processing CONFIGURATION_DATA_CLIENT_CREDENTIALS for %d (iSize: %d)", parameter,
                size);
      break;
    case MessageId::CONFIGURATION_DATA_SYSTEM_LIST:
      TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_SYSTEM_LIST (iSize: %d)", Name(), size);
      break;
    case MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE:
    case MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE:
    case MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE:
    case MessageId::ADMIN_FORCED_LISTEN_RESPONSE:
      TraceInfo(kCode, "{-}: Processing %s", MessageName(Id(kId)));
      break;
    default: break;
  }
  Forward(Id(kId), parameter, payload, bytes);
}

// Acts on the link's side alone: the message is not forwarded to the inbox, and a payload that
// fails to parse leaves the current filters as they were.
template <>
void CConsoleLoginSubHandler::On<MessageId::CLIENT_DEBUG_FILTER>(std::uint16_t parameter,
                                                                 const std::uint8_t* payload, std::size_t bytes) {
  std::uint32_t words[kMaxDebugFilterWords];
  std::uint16_t count = 0;
  if (ParseDebugFilter(parameter, payload, bytes, words, count) != PayloadCheck::Ok) return;
  TraceInfo(kCode, "[%s] Processing CLIENT_DEBUG_FILTER ... # of filters: %d", Name(), count);
  DebugFilter().SetFilters(count, words, true);
}

template <>
void CConsoleLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS>(std::uint16_t parameter,
                                                                               const std::uint8_t* payload,
                                                                               std::size_t bytes) {
  // A moved server is noticed before the record is forwarded. The record still reaches the inbox
  // in that case, since StoreServerPorts only requests the close.
  StoreServerPorts(payload, bytes);
  Forward(Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS), parameter, payload, bytes);
}

void CConsoleLoginSubHandler::StoreServerPorts(const std::uint8_t* payload, std::size_t bytes) {
  // Shorter forms of the record (50 or 200 bytes) carry the fields of the full one's start.
  tagSystemOptions options{};
  // Copies no more than the record brought or the structure holds; fields beyond a short record
  // keep the zero from the initialiser.
  std::memcpy(&options, payload, bytes < sizeof options ? bytes : sizeof options);
  const ServerPorts now{options.primaryServerAddress, options.primaryServerDataPort, options.primaryServerAudioPort};
  // Addresses here are as records keep them (network order), as the profile's values are.
  (void)m_settings.SetSecondaryServerIpAddress(
      options.secondaryServerAddress != 0 ? Ipv4ToText(options.secondaryServerAddress) : std::string());
  (void)m_settings.SetSecondaryServerIpPort(options.secondaryServerDataPort);
  // False for the first record of a link, as there is nothing to compare it with.
  const bool changed = m_serverPortsKnown && !(now == m_serverPorts);
  const ServerPorts before = m_serverPorts;
  m_serverPorts = now;
  m_serverPortsKnown = true;
  // The new values are already the basis for the next comparison, so a change during the login
  // burst is taken over silently. Only after login does a change close the link: if the data port
  // goes from 5000 to 5001, 5001 is written to the profile and the link closes.
  if (!IsLoggedIn() || !changed) return;
  // Only what changed is written, so a new data port alone leaves the configured address alone,
  // even where it differs from the one in the record. A changed audio port writes nothing here but
  // still leads to the close.
  if (now.address != before.address) (void)m_settings.SetServerIPAddress(Ipv4ToText(now.address));
  if (now.dataPort != before.dataPort) (void)m_settings.SetDataIpPort(now.dataPort);
  TraceInfo(kCode, "{%s}: The server has moved (address or ports changed) ... logging in again", Name());
  RequestClose();
}

// The login is not finished yet: the state stays at kWaitForAnswerState until
// ADMIN_LOGIN_COMPLETE. Name and password go to the profile here, not on sending, so this handler
// does not store a login the server refused. m_password is the text as given, since only the
// request's copy is enciphered.
template <>
void CConsoleLoginSubHandler::On<MessageId::ADMIN_LOGIN_ACCEPTED>(std::uint16_t parameter,
                                                                  const std::uint8_t* payload, std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing ADMIN_LOGIN_ACCEPTED", Name());
  AdminLoginAcceptedPayload accepted;
  std::memcpy(&accepted, payload, sizeof accepted);
  m_administratorIndex.store(static_cast<std::uint16_t>(accepted.administratorIndex), std::memory_order_release);
  m_privilegeLevel.store(accepted.privilegeLevel, std::memory_order_release);
  (void)m_settings.SetUserName(m_name);
  (void)m_settings.SetPassword(m_password);
  Forward(Id(MessageId::ADMIN_LOGIN_ACCEPTED), parameter, payload, bytes);
}

template <>
void CConsoleLoginSubHandler::On<MessageId::ADMIN_LOGIN_COMPLETE>(std::uint16_t parameter, const std::uint8_t*,
                                                                  std::size_t) {
  // A repeated message, or one outside the wait for an answer, is dropped and cannot switch queues
  // or restart the poll.
  if (GetProtocolState() != kWaitForAnswerState) return;
  // Must come before PollStatus, so that the first status request already goes into the session
  // queue.
  SetOutgoingQueue(&m_sessionQueue);
  // Stored before m_loginFinished: a thread that sees the login finished must also see that it
  // succeeded, or it would take success for a refusal.
  m_loggedIn.store(true, std::memory_order_release);
  m_loginFinished.store(true, std::memory_order_release);
  SetProtocolState(kLoggedInState);
  PollStatus();
  // After the whole burst: the user-interface thread's store holds it when this arrives.
  Forward(Id(MessageId::ADMIN_LOGIN_COMPLETE), parameter, nullptr, 0);
}

template <>
void CConsoleLoginSubHandler::On<MessageId::CLIENT_LOGIN_RESPONSE>(std::uint16_t, const std::uint8_t* payload,
                                                                   std::size_t) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_LOGIN_RESPONSE", Name());
  // The first payload byte is the reason, so a 2 gives the text for a user who is already logged
  // on.
  const char* text = RejectionText(payload[0]);
  TraceError(kCode, "%s", text);
  {
    std::lock_guard lock(m_textMutex);
    m_rejection = text;
  }
  // Finished without m_loggedIn means refused; the text is in place by now.
  m_loginFinished.store(true, std::memory_order_release);
  RequestClose();
}

// After the dispatch targets, so every specialisation is known where they are used.
void CConsoleLoginSubHandler::OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                        int length) {
  PayloadCheck check = PayloadCheck::Ok;
  // A negative length counts as an empty payload, as the cast alone would turn it into a huge
  // size.
  const std::size_t bytes = length < 0 ? 0 : static_cast<std::size_t>(length);
  switch (DispatchMessage(*this, id, parameter, payload, bytes, &check)) {
    case DispatchResult::Dispatched: return;
    // Unknown and refused messages are traced and dropped; neither closes the link.
    case DispatchResult::UnknownId:
      TraceWarning(kCode, "[%s] Message ID %d not recognized (Size of message: %d bytes)", Name(), id, length);
      return;
    case DispatchResult::Rejected:
      TraceError(kCode, "[%s] %s (%d bytes) refused: %s", Name(), MessageName(id), length, PayloadCheckText(check));
      return;
  }
}

}  // namespace orun
