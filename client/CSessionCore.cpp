/*
 * Drives a client's login as a state machine that its owner polls, and decides what follows when a
 * link fails or ends. Login connects and starts the link, then ContinueLogin moves m_progress on
 * through the update check, a possible update offer and the login result, returning at once while
 * an answer is outstanding. Tries that no server answered go through FailTry, which may leave a
 * reconnect pending; a server's refusal goes through FailLogin, which ends the login.
 * CheckConnection turns a lost link into a pending reconnect, and IsReconnectDue tells when to try
 * again. The texts and the notification sink are shared under m_mutex.
 */
#include "client/CSessionCore.h"

#include "audio/CAudioGraph.h"
#include "audio/CAudioTxFilter.h"
#include "client/ILinkSettings.h"
#include "client/IServerLink.h"
#include "client/ISessionNotifications.h"
#include "client/ServerConnectStep.h"
#include "common/log/Trace.h"
#include "common/net/MessageSend.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr const char* kNotCompatibleText = "Software version is not compatible with Server!";
constexpr const char* kUnableToConnectText = "Unable to connect to Crossbar!";

}  // namespace

CSessionCore::CSessionCore(IServerLink& link, ILinkSettings& settings) : m_link(link), m_settings(settings) {}

// The link is held by reference and outlives this object, while CServerLink hands its handler a
// pointer to the session at Start. It must therefore be stopped before the members here are
// destroyed.
CSessionCore::~CSessionCore() {
  m_link.Disconnect();
  if (m_audioSocket.IsOpen()) (void)m_audioSocket.Close();
}

// --- Login and connection ------------------------------------------------------------

LoginProgress CSessionCore::Login(const std::string& name, const std::string& password) {
  if (GetState() == SessionState::LoggedIn) return Progress(LoginProgress::LoggedIn);
  m_link.Disconnect();  // what is left of a link that ended
  SetState(SessionState::Connecting);
  // ConnectAndStart has already set Failed; FailTry changes that to ReconnectPending while retries
  // remain.
  if (!ConnectAndStart(name, password)) return FailTry();
  Progress(LoginProgress::WaitingForUpdateCheck);
  return ContinueLogin();
}

LoginProgress CSessionCore::ContinueLogin() {
  switch (m_progress) {
    case LoginProgress::WaitingForUpdateCheck:
      // Tested before the connection, because the handler closes the link itself after telling an
      // incompatible program so: a finished check counts even when the link is already down.
      if (!m_link.IsCheckDone()) {
        if (m_link.IsConnected() && !m_answerTimer.IsExpired()) return m_progress;
        // No answer before the link ended or in time: that server did not
        // take the session, which is a failed try like a refused connection
        // (not an incompatible server), unless its partner takes it.
        m_link.Disconnect();
        // The progress stays at WaitingForUpdateCheck, so the next calls wait for the secondary's
        // answer in the same way. The password must still be held at this point.
        if (MoveToSecondary()) return m_progress;
        m_password.clear();
        SetErrorText(kUnableToConnectText);
        TraceError(kCode, "ERROR: %s", kUnableToConnectText);
        return FailTry();
      }
      // The password is kept only for a move to the secondary, which can no longer happen once a
      // server has answered.
      m_password.clear();
      m_answerTimer.Stop();
      m_retriesLeft = 0;  // a server has taken the session
      // The login rests here: further ContinueLogin calls return UpdateOffered unchanged until
      // UpdateDialogEnded is called.
      if (m_link.IsUpdateAvailable()) return Progress(LoginProgress::UpdateOffered);
      return AfterUpdateCheck();
    case LoginProgress::WaitingForLoginResult: {
      bool succeeded = false;
      if (!m_link.WaitForLoginResult(succeeded)) return m_progress;
      if (!succeeded) return FailLogin();
      SetErrorText({});
      SetState(SessionState::LoggedIn);
      return Progress(LoginProgress::LoggedIn);
    }
    default: return m_progress;
  }
}

IUpdateDownload& CSessionCore::UpdateDownload() { return m_link.UpdateDownload(); }

// Ok drops the link and ends in Quit; any other result resumes the login on the same link. A call
// when no offer is open changes nothing.
LoginProgress CSessionCore::UpdateDialogEnded(UpdateDialogResult result) {
  if (m_progress != LoginProgress::UpdateOffered) return m_progress;
  if (result == UpdateDialogResult::Ok) {
    m_link.Disconnect();
    return Progress(LoginProgress::Quit);
  }
  return AfterUpdateCheck();
}

// Compatibility is judged only after an offer has been dealt with, so that a program the server no
// longer accepts can still be offered its update.
LoginProgress CSessionCore::AfterUpdateCheck() {
  if (!m_link.IsCompatible()) {
    SetErrorText(kNotCompatibleText);
    return FailLogin();
  }
  Progress(LoginProgress::WaitingForLoginResult);
  // The progress has just changed, so this nested call takes the login result case and goes no
  // deeper; a result that is already there is reported without another poll.
  return ContinueLogin();
}

// Uses up one retry per failed try. With 2 left, the first two failures leave ReconnectPending (2
// to 1, 1 to 0) and the third sets Failed.
LoginProgress CSessionCore::FailTry() {
  if (m_retriesLeft > 0) {
    --m_retriesLeft;
    SetState(SessionState::ReconnectPending);
  } else {
    SetState(SessionState::Failed);
  }
  m_retryTimer.Start(kRetryMs);
  return Progress(LoginProgress::Failed);
}

// For a server that answered but did not let the client in: the state becomes Failed whatever
// retries remain, so no reconnect follows. Callers set the error text themselves.
LoginProgress CSessionCore::FailLogin() {
  m_link.Disconnect();
  if (m_audioSocket.IsOpen()) (void)m_audioSocket.Close();
  SetClientIndex(-1);
  SetState(SessionState::Failed);
  return Progress(LoginProgress::Failed);
}

bool CSessionCore::ConnectAndStart(const std::string& name, const std::string& password) {
  SetClientIndex(-1);
  m_loginName = name;
  std::string localText;
  std::string serverText;
  if (Connect(localText, serverText) && StartLink(name, password)) {
    m_password = password;
    m_answerTimer.Start(static_cast<std::uint32_t>(kServerAnswerTimeoutMs));
    return true;
  }
  // Connect empties the text before it tries, so it is still empty if the connection succeeded but
  // StartLink failed without giving a reason.
  if (GetErrorText().empty()) SetErrorText(kUnableToConnectText);
  TraceError(kCode, "ERROR: %s", GetErrorText().c_str());
  SetState(SessionState::Failed);
  return false;
}

// Possible only while the current link goes to the primary; Connect then records which server was
// reached. The answer timer starts afresh, giving the secondary the full waiting time.
bool CSessionCore::MoveToSecondary() {
  if (!m_connectedToPrimary.load(std::memory_order_acquire)) return false;
  TraceError(kCode, "ERROR: {%s}: no answer from the primary server: trying the secondary", TraceName());
  std::string localText;
  std::string serverText;
  if (!Connect(localText, serverText, true) || !StartLink(m_loginName, m_password)) return false;
  m_answerTimer.Start(static_cast<std::uint32_t>(kServerAnswerTimeoutMs));
  return true;
}

// Returns -1 when no answer is awaited and 0 when it is overdue. Comparing first keeps the
// unsigned subtraction from wrapping: with a period of 5000, 1200 elapsed gives 3800 and 5200
// gives 0.
std::int64_t CSessionCore::MsUntilAnswerDue() const {
  if (m_progress != LoginProgress::WaitingForUpdateCheck || !m_answerTimer.IsActive()) return -1;
  const std::uint64_t elapsed = m_answerTimer.GetElapsed();
  return elapsed >= m_answerTimer.GetPeriod() ? 0 : static_cast<std::int64_t>(m_answerTimer.GetPeriod() - elapsed);
}

// On failure the two output texts and m_connectedToPrimary keep their values, and the error text
// holds the reason from the connect step.
bool CSessionCore::Connect(std::string& localText, std::string& serverText, bool secondaryOnly) {
  SetErrorText({});
  const ServerConnectOutcome outcome = ConnectToServerStep(
      m_settings,
      [this](std::uint32_t local, std::uint32_t server, std::uint16_t port, int timeoutMs) {
        return m_link.Connect(local, server, port, timeoutMs);
      },
      secondaryOnly);
  if (!outcome.connected) {
    SetErrorText(outcome.error);
    return false;
  }
  m_connectedToPrimary.store(outcome.primary, std::memory_order_release);
  localText = outcome.localText;
  serverText = outcome.serverText;
  return true;
}

void CSessionCore::SetFailed(const std::string& errorText) {
  SetErrorText(errorText);
  SetState(SessionState::Failed);
  Progress(LoginProgress::Failed);
}

void CSessionCore::CheckConnection() {
  if (GetState() != SessionState::LoggedIn || m_link.IsConnected()) return;
  // Must come before the new state is set: Logout acts only in LoggedIn and leaves Idle behind,
  // which would overwrite ReconnectPending.
  Logout();
  SetState(SessionState::ReconnectPending);
  m_retriesLeft = kReconnectRetries;
  m_retryTimer.Stop();  // the first try is due at once
}

void CSessionCore::Logout() {
  if (GetState() != SessionState::LoggedIn) return;
  // Runs while the state is still LoggedIn and before the link and the audio socket are closed
  // here.
  OnLogout();
  m_link.Disconnect();
  if (m_audioSocket.IsOpen()) (void)m_audioSocket.Close();
  SetState(SessionState::Idle);
  SetClientIndex(-1);
  Progress(LoginProgress::None);
}

bool CSessionCore::IsReconnectDue() const {
  return GetState() == SessionState::ReconnectPending && !m_reconnectSuspended &&
         (m_retriesLeft == 0 || m_retryTimer.IsExpired());
}

// Returns -1 when no reconnect is pending or it is suspended, 0 when one is due, otherwise the
// milliseconds left on the retry timer.
std::int64_t CSessionCore::MsUntilReconnectDue() const {
  if (GetState() != SessionState::ReconnectPending || m_reconnectSuspended) return -1;
  if (IsReconnectDue()) return 0;
  return static_cast<std::int64_t>(m_retryTimer.GetPeriod()) - static_cast<std::int64_t>(m_retryTimer.GetElapsed());
}

std::string CSessionCore::GetErrorText() const {
  std::lock_guard lock(m_mutex);
  return m_errorText;
}

std::string CSessionCore::GetLabelText() const {
  std::lock_guard lock(m_mutex);
  return m_labelText;
}

std::string CSessionCore::GetListenOnlyLabelText() const {
  std::lock_guard lock(m_mutex);
  return m_listenOnlyText;
}

// --- Audio, requests, notifications ------------------------------------------------------

void CSessionCore::SetSilenceSuppressionTime(std::uint8_t ms) {
  CAudioGraph* graph = AudioGraph();
  CAudioTxFilter* tx = graph ? graph->TxFilter() : nullptr;
  if (tx == nullptr || tx->SetSilenceSuppressionTime(ms) != 0)
    TraceError(kCode, "{%s}: ERROR: Unable to set Silence Suppression Time", TraceName());
}

bool CSessionCore::QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return QueueChecked(m_queue, id, parameter, payload, length);
}

void CSessionCore::GetStatusResponse(std::uint32_t& packetsReceived, std::uint32_t& packetsLost) const {
  packetsReceived = m_statusReceived.load(std::memory_order_acquire);
  packetsLost = m_statusLost.load(std::memory_order_acquire);
}

void CSessionCore::EnableStatisticsReports() { m_link.EnableStatisticsReports(); }

std::uint32_t CSessionCore::GetServerVersion() const { return m_link.GetServerVersion(); }

void CSessionCore::SetNotificationSink(ISessionNotifications* sink) {
  std::lock_guard lock(m_mutex);
  m_sink = sink;
}

// The lock is held during PostCommand, so once SetNotificationSink has returned, the previous sink
// gets no more calls. The sink should not call back into methods here that take m_mutex.
void CSessionCore::Notify(int id, std::int32_t value) {
  std::lock_guard lock(m_mutex);
  if (m_sink != nullptr) m_sink->PostCommand(id, value);
}

// --- ILinkSession ------------------------------------------------------------------------

void CSessionCore::SetLoginNames(const std::string& labelText, const std::string& listenOnlyText) {
  std::lock_guard lock(m_mutex);
  m_labelText = labelText;
  m_listenOnlyText = listenOnlyText;
}

void CSessionCore::SetErrorText(const std::string& text) {
  std::lock_guard lock(m_mutex);
  m_errorText = text;
}

void CSessionCore::SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) {
  m_statusReceived.store(packetsReceived, std::memory_order_release);
  m_statusLost.store(packetsLost, std::memory_order_release);
}

}  // namespace orun
