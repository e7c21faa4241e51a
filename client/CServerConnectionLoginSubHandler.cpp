#include "client/CServerConnectionLoginSubHandler.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/ILoginSession.h"
#include "client/LoginRequest.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/DataFile.h"
#include "common/base/LittleEndian.h"
#include "common/log/CDebugFilter.h"
#include "common/log/Trace.h"
#include "common/net/CIpSocket2.h"
#include "common/net/IpAddressText.h"
#include "common/net/MessageDispatch.h"
#include "common/net/MessageParsers.h"
#include "common/net/MessageSend.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr int kPathTestBufferBytes = 1948;
// Label bit sets are indexed by id - kFirstLabelId.
constexpr int kLabelBits = 20000;

const char* RejectionText(std::uint8_t reason) {
  switch (reason) {
    case 1: return "Provided login name and/or password is invalid!";
    case 2: return "User is already logged on to the system!";
    case 3: return "Software version is not compatible with Server!";
    case 4: return "Login privelege has been disabled!";
    case 5: return "User name can only be used with a Portlink!";
    default: return "Login rejected!";
  }
}

bool IsServerOlderThan(std::uint32_t packed, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  CSoftwareVersion version;
  version.SetPacked(packed);
  return version.IsOlderThan(a, b, c, d);
}

}  // namespace

CServerConnectionLoginSubHandler::CServerConnectionLoginSubHandler(CClientConfigurationData& tables,
                                                                   CProfileSettings& profile, std::uint8_t clientType,
                                                                   std::string dataFolder)
    : m_tables(tables), m_profile(profile), m_clientType(clientType), m_dataFolder(std::move(dataFolder)) {
  m_statusReport.Stop();
  m_pathTryTimeout.Stop();
}

void CServerConnectionLoginSubHandler::SetCredentials(const std::string& name, const std::string& password) {
  m_name = name;
  m_password = password;
}

bool CServerConnectionLoginSubHandler::WaitForLoginResult(bool& succeeded) const {
  succeeded = IsLoginSucceeded();
  return IsLoginFinished() || !IsConnected();
}

std::uint8_t CServerConnectionLoginSubHandler::ClientTypeForServer(std::uint8_t clientType,
                                                                   std::uint32_t serverPackedVersion) {
  // Servers before 4.0.0-202 know the newer panel models only as model 20.
  if ((clientType == 21 || clientType == 22) && IsServerOlderThan(serverPackedVersion, 4, 0, 0, 202)) return 20;
  return clientType;
}

void CServerConnectionLoginSubHandler::OnDisconnected() {
  m_loginFinished.store(false, std::memory_order_release);
  m_loginSucceeded.store(false, std::memory_order_release);
  m_statusReports.store(false, std::memory_order_release);
  m_statusReport.Stop();
  m_pathTryTimeout.Stop();
  m_clientIndex = -1;
}

// --- States ----------------------------------------------------------------------------

void CServerConnectionLoginSubHandler::ProcessState() {
  switch (GetProtocolState()) {
    case kSendLoginState: SendLoginRequest(); break;
    case kPathTestState: ContinuePathTest(); break;
    case kLoggedInState:
      if (m_statusReports.load(std::memory_order_acquire)) {
        SetProtocolState(kReportingState);
        SendStatusReport();
      }
      break;
    case kReportingState:
      if (m_statusReport.IsExpired()) SendStatusReport();
      break;
    default: break;
  }
}

int CServerConnectionLoginSubHandler::TimedWorkDueWithinMs() const {
  switch (GetProtocolState()) {
    case kPathTestState: return 10;  // the answer is looked for on every pass
    case kReportingState:
      return static_cast<int>(m_statusReport.IsExpired() ? 0 : kStatusReportMs - m_statusReport.GetElapsed());
    default: return -1;
  }
}

void CServerConnectionLoginSubHandler::SendLoginRequest() {
  const std::uint8_t type = ClientTypeForServer(m_clientType, GetPeerVersion());
  LoginRequestPayload request;
  if (!BuildLoginRequest(type, m_name, m_password, m_profile.GetUseDomainAuthentication(), GetLocalPort(), request)) {
    if (m_session) m_session->SetErrorText("Login rejected!");
    m_loginFinished.store(true, std::memory_order_release);
    RequestClose();
    return;
  }
  request.clientTimeSeconds = static_cast<std::int64_t>(std::time(nullptr));
  SetProtocolState(kWaitForAnswerState);
  if (!QueueMessage<MessageId::CLIENT_LOGIN_REQUEST>(*GetOutgoingQueue(), 0, request)) RequestClose();
}

void CServerConnectionLoginSubHandler::StartPathTest() {
  SetProtocolState(kPathTestState);
  if (!m_session) {
    FinishPathTest(false);
    return;
  }
  CIpSocket2& socket = m_session->AudioSocket();
  if (socket.IsOpen()) socket.Close();
  const std::uint16_t port = m_session->IsConnectedToPrimary() ? m_tables.GetPrimaryServerAudioPort()
                                                               : m_tables.GetSecondaryServerAudioPort();
  // Crossbar takes the path only from the address the link comes from: the
  // link's own when the profile names none.
  std::uint32_t local = Ipv4HostFromText(m_profile.GetClientIPAddress());
  if (local == 0 || local == kInvalidIpv4) local = GetLocalAddress();
  if (socket.OpenUdp(local, 0, GetPeerAddress(), port) != 0) {
    FinishPathTest(false);
    return;
  }
  TraceInfo(kCode, "{%s}: Created Audio Socket (Source port: %d)", Name(), socket.GetLocalPort());
  m_pathTry = 1;
  SendPathTest();
}

void CServerConnectionLoginSubHandler::SendPathTest() {
  m_pathTryTimeout.Start(kPathTestTryMs);  // from before the send, so an answer never precedes the try
  m_pathTryFailed = false;
  std::uint8_t test[2];
  PutLe16(test, static_cast<std::uint16_t>(m_clientIndex));
  if (m_session->AudioSocket().Send(test, sizeof test) != static_cast<int>(sizeof test))
    TraceError(kCode, "{%s}: ERROR failed to send audio test message!", Name());
}

void CServerConnectionLoginSubHandler::ContinuePathTest() {
  if (!m_pathTryTimeout.IsActive()) return;
  std::uint8_t buffer[kPathTestBufferBytes];
  while (!m_pathTryFailed) {
    const int got = m_session->AudioSocket().Receive(buffer, sizeof buffer);
    if (got >= 0) {
      FinishPathTest(true);  // any datagram proves the path
      return;
    }
    if (got == -kSocketErrorWouldBlock) break;
    TraceError(kCode, "{%s}: Audio receive socket recv error: %d", Name(), -got);
    if (got == -kSocketErrorMessageSize) continue;
    // This try has ended (a refusal: Crossbar's audio port is not up yet);
    // the next still waits for its time, so a port that opens meanwhile is found.
    m_pathTryFailed = true;
  }
  if (!m_pathTryTimeout.IsExpired()) return;
  if (!m_pathTryFailed) TraceError(kCode, "{%s}: Timeout waiting for audio path test to complete.", Name());
  if (++m_pathTry <= kPathTestTries) {
    SendPathTest();
    return;
  }
  FinishPathTest(false);
}

void CServerConnectionLoginSubHandler::FinishPathTest(bool success) {
  m_pathTryTimeout.Stop();
  if (success) {
    SetProtocolState(kLoggedInState);
    // Requests queued before now were never enabled and are dropped.
    SetOutgoingQueue(&m_session->SessionQueue());
    m_loginSucceeded.store(true, std::memory_order_release);
  } else {
    const char* text = "Unable to establish return audio path!";
    if (m_session) {
      m_session->AudioSocket().Close();
      m_session->SetErrorText(text);
      m_session->SetClientIndex(-1);
    }
    TraceError(kCode, "{%s}: %s", Name(), text);
    m_clientIndex = -1;
    m_loginSucceeded.store(false, std::memory_order_release);
    RequestClose();
  }
  m_loginFinished.store(true, std::memory_order_release);
}

void CServerConnectionLoginSubHandler::SendStatusReport() {
  StatusReportPayload report{};
  if (m_session) m_session->GetAudioCounters(report);
  int systemPercent = 0;
  int processPercent = 0;
  m_cpu.GetUsage(systemPercent, processPercent);
  report.systemLoadPercent = static_cast<std::uint8_t>(std::clamp(systemPercent, 0, 100));
  report.processLoadPercent = static_cast<std::uint8_t>(std::clamp(processPercent, 0, 100));
  report.batteryLevel = 255;  // none
  report.batteryState = 0;
  (void)QueueMessage<MessageId::CLIENT_STATUS_REPORT>(*GetOutgoingQueue(), 0, report);
  m_statusReport.Start(kStatusReportMs);
}

// --- The reader --------------------------------------------------------------------------

void CServerConnectionLoginSubHandler::OnMessage(std::uint16_t id, std::uint16_t parameter,
                                                 const std::uint8_t* payload, int length) {
  if (length < 0) return;
  PayloadCheck check = PayloadCheck::Ok;
  switch (DispatchMessage(*this, id, parameter, payload, static_cast<std::size_t>(length), &check)) {
    case DispatchResult::Dispatched: break;
    case DispatchResult::UnknownId:
      TraceWarning(kCode, "[%s] Message ID %d not recognized (Size of message: %d bytes)", Name(), id, length);
      break;
    case DispatchResult::Rejected:
      TraceError(kCode, "[%s] ***ERROR*** %s (Size: %d) dropped: %s", Name(), MessageName(id), length,
                 PayloadCheckText(check));
      break;
  }
}

void CServerConnectionLoginSubHandler::Notify(int id, std::int32_t value) {
  if (m_session) m_session->NotifyMainWindow(static_cast<PanelNotification>(id), value);
}

void CServerConnectionLoginSubHandler::NotifyAfterLogin(int id, std::int32_t value) {
  if (IsLoginFinished()) Notify(id, value);
}

void CServerConnectionLoginSubHandler::Reject(std::uint8_t reason) {
  // Traced as the path test's failure is, so a refused login shows in the debug log.
  TraceError(kCode, "{%s}: %s", Name(), RejectionText(reason));
  if (m_session) m_session->SetErrorText(RejectionText(reason));
  m_loginFinished.store(true, std::memory_order_release);
  RequestClose();
}

// Every message the reader does not act on.
template <MessageId kId>
void CServerConnectionLoginSubHandler::On(std::uint16_t, const std::uint8_t*, std::size_t bytes) {
  TraceWarning(kCode, "[%s] Message ID %d not recognized (Size of message: %d bytes)", Name(), Id(kId),
               static_cast<int>(bytes));
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_LOGIN_ACCEPTED>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t) {
  LoginAcceptedPayload accepted;
  std::memcpy(&accepted, payload, sizeof accepted);
  if (accepted.clientIndex >= kMaxClients) {
    TraceError(kCode, "[%s] ***ERROR*** CLIENT_LOGIN_ACCEPTED with client index %u dropped", Name(),
               static_cast<unsigned>(accepted.clientIndex));
    return;
  }
  m_clientIndex = accepted.clientIndex;
  SetPeerVersion(accepted.serverPackedVersion);
  if (m_session) {
    m_session->SetClientIndex(m_clientIndex);
    m_session->SetLoginNames(WideFieldToUtf8(accepted.labelText), WideFieldToUtf8(accepted.listenOnlyName));
  }
  (void)m_profile.SetLoginCredentials(m_name, m_password);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_LOGIN_COMPLETE>(std::uint16_t, const std::uint8_t*,
                                                                            std::size_t) {
  if (GetProtocolState() != kWaitForAnswerState || m_clientIndex < 0) return;
  StartPathTest();
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_LOGIN_REJECTED>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t) {
  if (GetProtocolState() != kWaitForAnswerState) return;
  Reject(payload[0]);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_DEBUG_FILTER>(std::uint16_t parameter,
                                                                          const std::uint8_t* payload,
                                                                          std::size_t bytes) {
  std::uint32_t words[kMaxDebugFilterWords];
  std::uint16_t count = 0;
  if (ParseDebugFilter(parameter, payload, bytes, words, count) != PayloadCheck::Ok) return;
  TraceInfo(kCode, "[%s] Processing CLIENT_DEBUG_FILTER ... # of filters: %d", Name(), count);
  DebugFilter().SetFilters(count, words, true);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_STATUS_RESPONSE>(std::uint16_t,
                                                                             const std::uint8_t* payload,
                                                                             std::size_t) {
  StatusResponsePayload response;
  std::memcpy(&response, payload, sizeof response);
  if (m_session) m_session->SetStatusResponse(response.packetsReceived, response.packetsLost);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::RELEASE_REMOTE_TALK_REQUEST>(std::uint16_t,
                                                                                  const std::uint8_t* payload,
                                                                                  std::size_t) {
  ReleaseRemoteTalkPayload release;
  std::memcpy(&release, payload, sizeof release);
  TraceInfo(kCode, "{%s}: : Processing RELEASE_REMOTE_TALK_REQUEST (Client: %d, Label: %d)", Name(),
            release.clientIndex, release.labelId);
  Notify(static_cast<int>(PanelNotification::ReleaseRemoteTalk), release.labelId);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::LABEL_VOICE_ACTIVITY_INDICATION>(std::uint16_t,
                                                                                      const std::uint8_t* payload,
                                                                                      std::size_t) {
  LabelVoiceActivityPayload activity;
  std::memcpy(&activity, payload, sizeof activity);
  Notify(static_cast<int>(PanelNotification::LabelVoiceActivity),
         static_cast<std::int32_t>(activity.labelId | (static_cast<std::uint32_t>(activity.state) << 16)));
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::SELECTOR_STATUS_INDICATION>(std::uint16_t,
                                                                                 const std::uint8_t* payload,
                                                                                 std::size_t) {
  SelectorStatusPayload status;
  std::memcpy(&status, payload, sizeof status);
  TraceInfo(kCode, "{%s}: Processing SELECTOR_STATUS_INDICATION ... Label: '%d', Status: %u, State: %d", Name(),
            status.labelId, status.status, status.state);
  // The label id sign-extended, then the status and the state above it.
  const std::uint32_t value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(status.labelId))) +
                              (status.status << 16) + (static_cast<std::uint32_t>(status.state) << 24);
  Notify(static_cast<int>(PanelNotification::SelectorStatus), static_cast<std::int32_t>(value));
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_AUDIO_SETTINGS>(std::uint16_t, const std::uint8_t* payload,
                                                                            std::size_t bytes) {
  if (!m_tables.SetAudioSettings(m_clientIndex, payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::AudioSettings),
                   static_cast<std::int32_t>(m_session ? m_session->GetResetWord() : 0));
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS>(std::uint16_t parameter,
                                                                                        const std::uint8_t* payload,
                                                                                        std::size_t bytes) {
  On<MessageId::CLIENT_AUDIO_SETTINGS>(parameter, payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS>(
    std::uint16_t, const std::uint8_t* payload, std::size_t bytes) {
  if (!m_tables.SetSelectorAssignmentsRecord(payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::SelectorAssignments), 0);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS>(std::uint16_t,
                                                                                        const std::uint8_t* payload,
                                                                                        std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_OPTIONS (Size: %d)", Name(), static_cast<int>(bytes));
  if (!m_tables.SetClientOptions(m_clientIndex, payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS>(std::uint16_t,
                                                                                        const std::uint8_t* payload,
                                                                                        std::size_t bytes) {
  StoreSystemOptions(payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS>(std::uint16_t,
                                                                                            const std::uint8_t* payload,
                                                                                            std::size_t) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_DATA_CLIENT_CREDENTIALS", Name());
  tagClientCredentials credentials;
  std::memcpy(&credentials, payload, sizeof credentials);
  (void)m_profile.SetLoginCredentials(WideFieldToUtf8(credentials.loginName),
                                      WideFieldToUtf8(credentials.loginPassword));
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE>(std::uint16_t parameter,
                                                                                           const std::uint8_t* payload,
                                                                                           std::size_t bytes) {
  if (!m_tables.SetLabelRecord(parameter, payload, bytes)) return;
  Notify(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_SYSTEM_LIST>(std::uint16_t parameter,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  TraceInfo(kCode, "[Failover]: Processing CONFIGURATION_DATA_SYSTEM_LIST (iSize: %d) ... # of Systems: %d",
            static_cast<int>(bytes), parameter);
  (void)m_tables.SetSystemList(parameter, payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE>(std::uint16_t,
                                                                                             const std::uint8_t*,
                                                                                             std::size_t) {
  m_tables.RebuildIndexTables();
  if (m_session) m_session->OnLabelListComplete();
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS>(
    std::uint16_t, const std::uint8_t* payload, std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CONFIGURATION_USER_INTERFACE_SETTINGS", Name());
  if (!m_tables.SetUserInterfaceSettings(payload, bytes)) return;
  NotifyAfterLogin(static_cast<int>(PanelNotification::UserInterfaceSettings), 0);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_CONNECTION_STATE_CHANGE>(std::uint16_t,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_CONNECTION_STATE_CHANGE (Size: %d)", Name(), static_cast<int>(bytes));
  if (m_session) m_session->SetBitSet(SessionBitSet::ClientConnectionState, payload, bytes);
  NotifyAfterLogin(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::SYSTEM_CONNECTION_STATE_CHANGE>(std::uint16_t,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing SYSTEM_CONNECTION_STATE_CHANGE (Size: %d)", Name(), static_cast<int>(bytes));
  if (m_session) m_session->SetBitSet(SessionBitSet::SystemConnectionState, payload, bytes);
  NotifyAfterLogin(static_cast<int>(PanelNotification::ConfigurationChanged), 0);
}

namespace {

// A restore set from a server before 4.0.0-0: a 300-bit set of the old
// indexes, turned into the labels they stand for.
void StoreLegacyRestoreSet(ILoginSession& session, SessionBitSet set, const CClientConfigurationData& tables,
                           const std::uint8_t* payload, std::size_t bytes) {
  session.ClearBitSet(set);
  for (std::size_t bit = 0; bit < bytes * 8; ++bit) {
    if ((payload[bit / 8] & (1u << (bit % 8))) == 0) continue;
    const int label = tables.LabelFromLegacyIndex(static_cast<int>(bit));
    if (label >= kFirstLabelId && label < kFirstLabelId + kLabelBits) session.SetBit(set, label - kFirstLabelId);
  }
}

}  // namespace

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_TALK_STATE>(std::uint16_t,
                                                                                const std::uint8_t* payload,
                                                                                std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_TALK_STATE (Size: %d)", Name(), static_cast<int>(bytes));
  if (!m_session) return;
  if (IsServerOlderThan(GetPeerVersion(), 4, 0, 0, 0))
    StoreLegacyRestoreSet(*m_session, SessionBitSet::TalkRestore, m_tables, payload, bytes);
  else
    m_session->SetBitSet(SessionBitSet::TalkRestore, payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_LISTEN_STATE>(std::uint16_t,
                                                                                  const std::uint8_t* payload,
                                                                                  std::size_t bytes) {
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_LISTEN_STATE (Size: %d)", Name(), static_cast<int>(bytes));
  if (!m_session) return;
  if (IsServerOlderThan(GetPeerVersion(), 4, 0, 0, 0))
    StoreLegacyRestoreSet(*m_session, SessionBitSet::ListenRestore, m_tables, payload, bytes);
  else
    m_session->SetBitSet(SessionBitSet::ListenRestore, payload, bytes);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_TALK_SELECTOR>(std::uint16_t,
                                                                                   const std::uint8_t* payload,
                                                                                   std::size_t bytes) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_TALK_SELECTOR (Size: %d) ... Label ID: %d", Name(),
            static_cast<int>(bytes), label);
  if (m_session && label >= kFirstLabelId && label < kFirstLabelId + kLabelBits)
    m_session->SetBit(SessionBitSet::TalkRestore, label - kFirstLabelId);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_RESTORE_LISTEN_SELECTOR>(std::uint16_t,
                                                                                     const std::uint8_t* payload,
                                                                                     std::size_t bytes) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing CLIENT_RESTORE_LISTEN_SELECTOR (Size: %d) ... Label ID: %d", Name(),
            static_cast<int>(bytes), label);
  if (m_session && label >= kFirstLabelId && label < kFirstLabelId + kLabelBits)
    m_session->SetBit(SessionBitSet::ListenRestore, label - kFirstLabelId);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::DESKSET_CALL_NOTIFICATION_ON>(std::uint16_t,
                                                                                   const std::uint8_t* payload,
                                                                                   std::size_t) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing DESKSET_CALL_NOTIFICATION_ON from Client %d ", Name(), label);
  Notify(static_cast<int>(PanelNotification::CallNotificationOn), label);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::DESKSET_CALL_NOTIFICATION_OFF>(std::uint16_t,
                                                                                    const std::uint8_t* payload,
                                                                                    std::size_t) {
  const int label = GetLe16(payload);
  TraceInfo(kCode, "{%s}: Processing DESKSET_CALL_NOTIFICATION_OFF from Client %d ", Name(), label);
  Notify(static_cast<int>(PanelNotification::CallNotificationOff), label);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::CLIENT_USER_INTERFACE_FILE_RESPONSE>(std::uint16_t,
                                                                                          const std::uint8_t* payload,
                                                                                          std::size_t bytes) {
  FileTransferView file;
  if (ParseUserInterfaceFileResponse(payload, bytes, file) != PayloadCheck::Ok) return;
  if (file.bytes != 0) {
    const std::string name = FieldToUtf8(file.fileName, 21);
    // The name comes from the server: one plain component, or nothing is written.
    if (!WriteDataFile(name, m_dataFolder, file.bytes, file.data))
      TraceError(kCode, "{%s}: ERROR: Unable to write the user interface file '%s'", Name(), name.c_str());
  }
  Notify(static_cast<int>(PanelNotification::UserInterfaceSettings), 0);
}

template <>
void CServerConnectionLoginSubHandler::On<MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE>(std::uint16_t,
                                                                                           const std::uint8_t* payload,
                                                                                           std::size_t bytes) {
  TraceInfo(kCode, "{-}: Processing ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE");
  // A cut payload would leave its count running past the buffer.
  if (bytes > kPartyLineBufferBytes) {
    TraceError(kCode, "{%s}: ***ERROR*** ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE of %d bytes dropped", Name(),
               static_cast<int>(bytes));
    return;
  }
  if (m_session) m_session->SetPartyLineBuffer(payload, bytes);
  Notify(static_cast<int>(PanelNotification::PartyLineMembership), 0);
}

// --- System options ---------------------------------------------------------------------

void CServerConnectionLoginSubHandler::StoreSystemOptions(const std::uint8_t* payload, std::size_t bytes) {
  // Addresses here are as records keep them (network order), as the profile's values are.
  tagSystemOptions before{};
  (void)m_tables.GetSystemOptionsRecord(before);
  if (!m_tables.SetSystemOptions(payload, bytes)) return;
  tagSystemOptions now{};
  (void)m_tables.GetSystemOptionsRecord(now);
  const std::uint32_t registered = m_profile.GetServerIPAddressValue();
  const bool loggedIn = IsLoginFinished();
  bool throughNat = false;
  std::uint32_t previousSecondary = 0;
  std::uint32_t previousNatSecondary = 0;
  if (!loggedIn) {
    throughNat = registered == now.primaryServerNatAddress;
  } else {
    throughNat = registered == before.primaryServerNatAddress;
    previousSecondary = before.secondaryServerAddress;
    previousNatSecondary = before.secondaryServerNatAddress;
    const bool primaryChanged = before.primaryServerAddress != now.primaryServerAddress ||
                                before.primaryServerNatAddress != now.primaryServerNatAddress ||
                                before.primaryServerDataPort != now.primaryServerDataPort ||
                                before.primaryServerAudioPort != now.primaryServerAudioPort;
    if (primaryChanged) {
      const std::uint32_t address =
          throughNat && now.primaryServerNatAddress != 0 ? now.primaryServerNatAddress : now.primaryServerAddress;
      if (address != registered) (void)m_profile.SetServerIPAddressValue(address);
      if (now.primaryServerDataPort != before.primaryServerDataPort)
        (void)m_profile.SetDataIpPort(now.primaryServerDataPort);
      // The session logs in again at the new address.
      RequestClose();
    }
    Notify(static_cast<int>(PanelNotification::SystemOptions), 0);
  }
  // Before the login the previous secondary is unknown: it is written whatever it was.
  if (throughNat && now.secondaryServerNatAddress != 0) {
    if (!loggedIn || now.secondaryServerNatAddress != previousNatSecondary)
      (void)m_profile.SetSecondaryServerIpAddressValue(now.secondaryServerNatAddress);
  } else if (!loggedIn || now.secondaryServerAddress != previousSecondary) {
    (void)m_profile.SetSecondaryServerIpAddressValue(now.secondaryServerAddress);
  }
  (void)m_profile.SetSecondaryServerIpPort(now.secondaryServerDataPort);
}

}  // namespace orun
