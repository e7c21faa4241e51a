/*
 * Takes a link from its login request to regular status reports, as a state machine on the
 * connection thread. ProcessState does the sending and the timed steps, while the server's answer
 * comes in through AcceptLogin, CompleteLogin and Reject. AcceptLogin has to run before
 * CompleteLogin, because the client index it stores is what lets the audio path test begin. The
 * outcome reaches other threads through atomic flags, and error texts go to the link session when
 * one is set. The Store methods put received records into the shared tables, and
 * StoreSystemOptions also brings the saved server addresses into line with them.
 */
#include "client/CServerConnectionLoginCore.h"

#include <algorithm>
#include <ctime>

#include "client/CClientConfigurationData.h"
#include "client/ILinkSession.h"
#include "client/ILinkSettings.h"
#include "common/base/LittleEndian.h"
#include "common/log/Trace.h"
#include "common/net/CIpSocket2.h"
#include "common/net/IpAddressText.h"
#include "common/net/MessageSend.h"
#include "common/records/RecordFields.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr int kPathTestBufferBytes = 1948;

}  // namespace

CServerConnectionLoginCore::CServerConnectionLoginCore(CClientConfigurationData& tables, ILinkSettings& settings)
    : m_tables(tables), m_settings(settings) {
  // Neither timer may count as running before its first Start: ContinuePathTest takes an active
  // m_pathTryTimeout to mean that a try is under way.
  m_statusReport.Stop();
  m_pathTryTimeout.Stop();
}

void CServerConnectionLoginCore::SetCredentials(const std::string& name, const std::string& password) {
  m_name = name;
  m_password = password;
}

bool CServerConnectionLoginCore::WaitForLoginResult(bool& succeeded) const {
  succeeded = IsLoginSucceeded();
  return IsLoginFinished() || !IsConnected();
}

// The session pointer and the credentials stay for a later link. The index goes back to -1, so
// CompleteLogin does nothing on that link until a new AcceptLogin.
void CServerConnectionLoginCore::OnDisconnected() {
  m_loginFinished.store(false, std::memory_order_release);
  m_loginSucceeded.store(false, std::memory_order_release);
  m_statusReports.store(false, std::memory_order_release);
  m_statusReport.Stop();
  m_pathTryTimeout.Stop();
  m_clientIndex = -1;
}

// --- States ----------------------------------------------------------------------------

void CServerConnectionLoginCore::ProcessState() {
  switch (GetProtocolState()) {
    case kSendLoginState: SendLoginRequest(); break;
    case kPathTestState: ContinuePathTest(); break;
    case kLoggedInState:
      // The flag is looked at on each pass in this state, so a request for reports made before the
      // login ended takes effect here. The first report goes out at once, without waiting for the
      // interval.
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

int CServerConnectionLoginCore::TimedWorkDueWithinMs() const {
  switch (GetProtocolState()) {
    case kPathTestState: return 10;  // the answer is looked for on every pass
    case kReportingState:
      return static_cast<int>(m_statusReport.IsExpired() ? 0 : kStatusReportMs - m_statusReport.GetElapsed());
    default: return -1;
  }
}

void CServerConnectionLoginCore::SendLoginRequest() {
  LoginRequestPayload request;
  if (!BuildRequest(request)) {
    if (m_linkSession) m_linkSession->SetErrorText("Login rejected!");
    m_loginFinished.store(true, std::memory_order_release);
    RequestClose();
    return;
  }
  request.clientTimeSeconds = static_cast<std::int64_t>(std::time(nullptr));
  // The state moves on first, so the next pass does not send a second request; CompleteLogin and
  // Reject act only in this state.
  SetProtocolState(kWaitForAnswerState);
  if (!QueueMessage<MessageId::CLIENT_LOGIN_REQUEST>(*GetOutgoingQueue(), 0, request)) RequestClose();
}

void CServerConnectionLoginCore::StartPathTest() {
  SetProtocolState(kPathTestState);
  if (!m_linkSession) {
    FinishPathTest(false);
    return;
  }
  CIpSocket2& socket = m_linkSession->AudioSocket();
  // The socket belongs to the session and may still be open from an earlier login; it is opened
  // anew for this link's addresses and port.
  if (socket.IsOpen()) socket.Close();
  const std::uint16_t port = m_linkSession->IsConnectedToPrimary() ? m_tables.GetPrimaryServerAudioPort()
                                                                   : m_tables.GetSecondaryServerAudioPort();
  // Crossbar takes the path only from the address the link comes from: the
  // link's own when the settings name none.
  std::uint32_t local = Ipv4HostFromText(m_settings.GetClientIPAddress());
  if (local == 0 || local == kInvalidIpv4) local = GetLocalAddress();
  // Local port 0 lets the system pick a free one, which the trace below then shows.
  if (socket.OpenUdp(local, 0, GetPeerAddress(), port) != 0) {
    FinishPathTest(false);
    return;
  }
  TraceInfo(kCode, "{%s}: Created Audio Socket (Source port: %d)", Name(), socket.GetLocalPort());
  m_pathTry = 1;
  SendPathTest();
}

void CServerConnectionLoginCore::SendPathTest() {
  m_pathTryTimeout.Start(kPathTestTryMs);  // from before the send, so an answer never precedes the try
  m_pathTryFailed = false;
  std::uint8_t test[2];
  // The test carries the client index in two bytes, low byte first: index 300 (0x012C) goes out as
  // 2C 01. A failed send is only traced; the try still runs its full time.
  PutLe16(test, static_cast<std::uint16_t>(m_clientIndex));
  if (m_linkSession->AudioSocket().Send(test, sizeof test) != static_cast<int>(sizeof test))
    TraceError(kCode, "{%s}: ERROR failed to send audio test message!", Name());
}

void CServerConnectionLoginCore::ContinuePathTest() {
  // After a failed test the state stays at kPathTestState until the link closes, and the stopped
  // timer keeps further passes from finishing twice. It also protects the session pointer below,
  // since no try is started without a session.
  if (!m_pathTryTimeout.IsActive()) return;
  std::uint8_t buffer[kPathTestBufferBytes];
  // Reads until the socket has nothing more, and before the time is checked, so an answer already
  // waiting when the try runs out still counts.
  while (!m_pathTryFailed) {
    const int got = m_linkSession->AudioSocket().Receive(buffer, sizeof buffer);
    if (got >= 0) {
      FinishPathTest(true);  // any datagram proves the path
      return;
    }
    if (got == -kSocketErrorWouldBlock) break;
    TraceError(kCode, "{%s}: Audio receive socket recv error: %d", Name(), -got);
    // A datagram too large for the buffer neither proves the path nor ends the try; the next one
    // is read.
    if (got == -kSocketErrorMessageSize) continue;
    // This try has ended (a refusal: Crossbar's audio port is not up yet);
    // the next still waits for its time, so a port that opens meanwhile is found.
    m_pathTryFailed = true;
  }
  if (!m_pathTryTimeout.IsExpired()) return;
  if (!m_pathTryFailed) TraceError(kCode, "{%s}: Timeout waiting for audio path test to complete.", Name());
  // m_pathTry starts at 1, so tries 2 and 3 are sent from here and the third expiry makes it 4,
  // which fails the test after about 6 seconds.
  if (++m_pathTry <= kPathTestTries) {
    SendPathTest();
    return;
  }
  FinishPathTest(false);
}

// Success is reported only by ContinuePathTest, which has already used the session, so that branch
// needs no null check. Failure can also come from StartPathTest without a session.
void CServerConnectionLoginCore::FinishPathTest(bool success) {
  m_pathTryTimeout.Stop();
  if (success) {
    SetProtocolState(kLoggedInState);
    // Requests queued before now were never enabled and are dropped.
    SetOutgoingQueue(&m_linkSession->SessionQueue());
    m_loginSucceeded.store(true, std::memory_order_release);
  } else {
    const char* text = "Unable to establish return audio path!";
    if (m_linkSession) {
      m_linkSession->AudioSocket().Close();
      m_linkSession->SetErrorText(text);
      m_linkSession->SetClientIndex(-1);
    }
    TraceError(kCode, "{%s}: %s", Name(), text);
    m_clientIndex = -1;
    m_loginSucceeded.store(false, std::memory_order_release);
    RequestClose();
  }
  // Stored after the outcome, with release order: a thread that sees this flag set and then loads
  // m_loginSucceeded gets the final result.
  m_loginFinished.store(true, std::memory_order_release);
}

void CServerConnectionLoginCore::SendStatusReport() {
  StatusReportPayload report{};
  if (m_linkSession) m_linkSession->GetAudioCounters(report);
  int systemPercent = 0;
  int processPercent = 0;
  m_cpu.GetUsage(systemPercent, processPercent);
  // Clamped before narrowing to a byte: 130 is sent as 100 and -1 as 0, where a bare cast would
  // turn -1 into 255.
  report.systemLoadPercent = static_cast<std::uint8_t>(std::clamp(systemPercent, 0, 100));
  report.processLoadPercent = static_cast<std::uint8_t>(std::clamp(processPercent, 0, 100));
  report.batteryLevel = 255;  // none
  report.batteryState = 0;
  (void)QueueMessage<MessageId::CLIENT_STATUS_REPORT>(*GetOutgoingQueue(), 0, report);
  // Restarted even when the report could not be queued; that report is skipped and the next one
  // follows after the usual interval.
  m_statusReport.Start(kStatusReportMs);
}

// --- What every reader does -------------------------------------------------------------

void CServerConnectionLoginCore::TraceNotRecognized(std::uint16_t id, std::size_t bytes) const {
  TraceWarning(kCode, "[%s] Message ID %d not recognized (Size of message: %d bytes)", Name(), id,
               static_cast<int>(bytes));
}

void CServerConnectionLoginCore::TraceRejected(std::uint16_t id, int length, PayloadCheck check) const {
  TraceError(kCode, "[%s] ***ERROR*** %s (Size: %d) dropped: %s", Name(), MessageName(id), length,
             PayloadCheckText(check));
}

// Leaves the protocol state alone: the path test waits for CompleteLogin, which takes an index of
// 0 or more as the sign of acceptance.
void CServerConnectionLoginCore::AcceptLogin(const LoginAcceptedPayload& accepted) {
  m_clientIndex = accepted.clientIndex;
  SetPeerVersion(accepted.serverPackedVersion);
  if (m_linkSession) {
    m_linkSession->SetClientIndex(m_clientIndex);
    m_linkSession->SetLoginNames(WideFieldToUtf8(accepted.labelText), WideFieldToUtf8(accepted.listenOnlyName));
  }
}

void CServerConnectionLoginCore::CompleteLogin() {
  if (GetProtocolState() != kWaitForAnswerState || m_clientIndex < 0) return;
  StartPathTest();
}

void CServerConnectionLoginCore::Reject(std::uint8_t reason) {
  // A rejection that arrives once the path test has begun, or later, is ignored.
  if (GetProtocolState() != kWaitForAnswerState) return;
  // Traced as the path test's failure is, so a refused login shows in the debug log.
  FailLogin(RejectionText(reason));
}

void CServerConnectionLoginCore::FailLogin(const char* text) {
  TraceError(kCode, "{%s}: %s", Name(), text);
  if (m_linkSession) m_linkSession->SetErrorText(text);
  m_loginFinished.store(true, std::memory_order_release);
  RequestClose();
}

bool CServerConnectionLoginCore::StoreAudioSettings(const std::uint8_t* payload, std::size_t bytes) {
  if (!m_tables.SetAudioSettings(m_clientIndex, payload, bytes)) return false;
  // Settings that arrive while the login is still running are just stored; the session is told
  // only of those that come afterwards.
  if (IsLoginFinished() && m_linkSession) m_linkSession->NotifyAudioSettingsReceived();
  return true;
}

// Works out whether this client reaches the primary server by its NAT address, then keeps the
// saved addresses of that same kind. The old record must be read before SetSystemOptions replaces
// it, since changes are found by comparing the two. False means either that the tables refused the
// payload or that it was stored before the login finished.
bool CServerConnectionLoginCore::StoreSystemOptions(const std::uint8_t* payload, std::size_t bytes) {
  // Addresses here are as records keep them (network order), as the settings' values are.
  tagSystemOptions before{};
  (void)m_tables.GetSystemOptionsRecord(before);
  if (!m_tables.SetSystemOptions(payload, bytes)) return false;
  tagSystemOptions now{};
  (void)m_tables.GetSystemOptionsRecord(now);
  const std::uint32_t registered = m_settings.GetServerIPAddressValue();
  const bool loggedIn = IsLoginFinished();
  bool throughNat = false;
  std::uint32_t previousSecondary = 0;
  std::uint32_t previousNatSecondary = 0;
  if (!loggedIn) {
    throughNat = registered == now.primaryServerNatAddress;
  } else {
    // The saved address still belongs to the old record, so it is compared with that one. If the
    // settings hold N1 and the NAT address changes from N1 to N2, this is true and N2 is saved
    // below; a comparison with the new record would miss it.
    throughNat = registered == before.primaryServerNatAddress;
    previousSecondary = before.secondaryServerAddress;
    previousNatSecondary = before.secondaryServerNatAddress;
    const bool primaryChanged = before.primaryServerAddress != now.primaryServerAddress ||
                                before.primaryServerNatAddress != now.primaryServerNatAddress ||
                                before.primaryServerDataPort != now.primaryServerDataPort ||
                                before.primaryServerAudioPort != now.primaryServerAudioPort;
    // A new audio port alone also closes the link, even when the saved address and data port stay
    // as they are.
    if (primaryChanged) {
      const std::uint32_t address =
          throughNat && now.primaryServerNatAddress != 0 ? now.primaryServerNatAddress : now.primaryServerAddress;
      if (address != registered) (void)m_settings.SetServerIPAddressValue(address);
      if (now.primaryServerDataPort != before.primaryServerDataPort)
        (void)m_settings.SetDataIpPort(now.primaryServerDataPort);
      // The session logs in again at the new address.
      RequestClose();
    }
  }
  // Before the login the previous secondary is unknown: it is written whatever it was.
  if (throughNat && now.secondaryServerNatAddress != 0) {
    if (!loggedIn || now.secondaryServerNatAddress != previousNatSecondary)
      (void)m_settings.SetSecondaryServerIpAddressValue(now.secondaryServerNatAddress);
  } else if (!loggedIn || now.secondaryServerAddress != previousSecondary) {
    (void)m_settings.SetSecondaryServerIpAddressValue(now.secondaryServerAddress);
  }
  (void)m_settings.SetSecondaryServerIpPort(now.secondaryServerDataPort);
  return loggedIn;
}

}  // namespace orun
