/*
 * Drives the console's login as a chain of steps and, once logged in, carries messages both ways.
 * Login connects and starts the link, then ProcessMessages resumes the chain at each wake-up
 * through ContinueLogin, with m_progress as the place to resume. The same call empties the inbox
 * into the store, the status and the reply router, and refills the session queue. Sending needs
 * the LoggedIn state, which is set only after the server's login burst has been applied. A lost
 * link is noticed by CheckConnection, which logs out and leaves a new login due.
 */
#include "overseer/CConsoleSession.h"

#include <cstring>
#include <utility>
#include <vector>

#include "client/ServerConnectStep.h"
#include "platform/Clock.h"
#include "common/log/Trace.h"
#include "common/net/AdministrationMessages.h"
#include "common/records/SystemRecords.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleStoreMessages.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr const char* kNotCompatibleText = "Software version is not compatible with Server!";
constexpr const char* kUnableToConnectText = "Unable to connect to Crossbar!";

}  // namespace

// The handler is built on m_inbox and m_queue, so both must stay declared before it in the class.
CConsoleSession::CConsoleSession(CConsoleStore& store, CConsoleSettings& settings, ClientProgramIdentity identity)
    : m_store(store), m_settings(settings), m_handler(std::move(identity), settings, m_inbox, m_queue) {
  m_paced.SetTarget(&m_queue);
  // The notice only wakes the owner; the login itself moves on when ProcessMessages runs on the
  // owner's thread.
  m_handler.SetCheckDoneNotice([this] { m_inbox.Notify(); });
}

// The link must end here, before members go: m_socket is declared after the handler running on it
// and would be destroyed first.
CConsoleSession::~CConsoleSession() { EndLink(); }

// Can be called at any time and repeatedly, since each half checks whether it has anything to end.
// The handler is disconnected before the socket under it is closed.
void CConsoleSession::EndLink() {
  if (m_linkStarted) {
    (void)m_handler.Disconnect();
    m_linkStarted = false;
  }
  if (m_socket.IsOpen()) (void)m_socket.Close();
}

// --- Login -----------------------------------------------------------------------------

ConsoleLoginProgress CConsoleSession::Login(const std::string& name, const std::string& password) {
  if (m_state == ConsoleSessionState::LoggedIn) return Progress(ConsoleLoginProgress::LoggedIn);
  EndLink();  // what is left of a link that ended
  (void)m_inbox.Take();  // nothing of an earlier link reaches this login
  // A value left true would let ContinueLogin report LoggedIn before this login's burst has
  // arrived.
  m_burstComplete = false;
  SetState(ConsoleSessionState::Connecting);
  // Connect has already set Failed; FailTry turns that back into LoginRequested while retries are
  // left.
  if (!Connect(name, password)) return FailTry();
  Progress(ConsoleLoginProgress::WaitingForUpdateCheck);
  return ContinueLogin();
}

// On false the socket is closed and m_errorText holds the reason; on true the link is running and
// the server's answer is still to come.
bool CConsoleSession::Connect(const std::string& name, const std::string& password) {
  m_administratorIndex = CConsoleLoginSubHandler::kMasterAdministrator;
  m_loginName = name;
  m_errorText.clear();
  const ServerConnectOutcome outcome = ConnectToServerStep(
      m_settings, [this](std::uint32_t local, std::uint32_t server, std::uint16_t port, int timeoutMs) {
        // The callback can run for more than one server, so a socket left open by the previous
        // attempt is closed first.
        if (m_socket.IsOpen()) (void)m_socket.Close();
        m_socket.SetConnectTimeoutMs(timeoutMs);
        return m_socket.ConnectTcp(local, 0, server, port);
      });
  if (outcome.connected) {
    m_connectedToPrimary = outcome.primary;
    // Kept for CheckConnection, which compares them with the settings then in force to tell a
    // moved server from a plain loss.
    m_linkAddress = m_settings.GetServerIPAddress();
    m_linkPort = m_settings.GetDataIpPort();
    // Credentials go in before Start, because the login can begin as soon as the link runs.
    m_handler.SetCredentials(name, password, m_settings.GetUseDomainAuthentication());
    m_linkStarted = m_handler.Start(m_socket, kLinkBufferBytes);
    if (m_linkStarted) return true;
  }
  // A connection that was made but whose link did not start has no error text from the connect
  // step, so the fixed text stands in.
  m_errorText = outcome.connected ? kUnableToConnectText : outcome.error;
  TraceError(kCode, "ERROR: %s", m_errorText.c_str());
  if (m_socket.IsOpen()) (void)m_socket.Close();
  SetState(ConsoleSessionState::Failed);
  return false;
}

// Moves the login as far as the answers so far allow and returns the unchanged progress when it
// must wait. Other steps than the two waiting ones are left alone.
ConsoleLoginProgress CConsoleSession::ContinueLogin() {
  switch (m_progress) {
    case ConsoleLoginProgress::WaitingForUpdateCheck:
      // The answer is tested before the connection, so one that arrived just before the link ended
      // still counts.
      if (!m_handler.IsCheckDone()) {
        if (m_handler.IsConnected()) return m_progress;
        // No answer before the link ended: no server took the console.
        EndLink();
        m_errorText = kUnableToConnectText;
        TraceError(kCode, "ERROR: %s", kUnableToConnectText);
        return FailTry();
      }
      m_retriesLeft = 0;  // a server has taken the console
      m_serverVersion = m_handler.GetPeerVersion();
      if (m_handler.IsUpdateAvailable()) return Progress(ConsoleLoginProgress::UpdateOffered);
      return AfterUpdateCheck();
    case ConsoleLoginProgress::WaitingForLoginResult:
      // Tested before the link state: a login whose burst is complete succeeds even if the link
      // has just ended, and CheckConnection then finds the loss.
      if (m_burstComplete) {
        m_errorText.clear();
        SetState(ConsoleSessionState::LoggedIn);
        return Progress(ConsoleLoginProgress::LoggedIn);
      }
      // Waits while the link runs and the login is not refused. Finished but not logged in is a
      // refusal; finished and logged in still waits for the burst.
      if (m_handler.IsConnected() && !(m_handler.IsLoginFinished() && !m_handler.IsLoggedIn())) return m_progress;
      {
        // Fetched before FailLogin ends the link. It is empty when the link ended without a
        // refusal.
        const std::string rejection = m_handler.GetRejectionText();
        return FailLogin(rejection.empty() ? kUnableToConnectText : rejection);
      }
    default: return m_progress;
  }
}

ConsoleLoginProgress CConsoleSession::UpdateDialogEnded(UpdateDialogResult result) {
  // A dialog result that comes when no update is on offer changes nothing.
  if (m_progress != ConsoleLoginProgress::UpdateOffered) return m_progress;
  // Any result but Ok continues the login with the present program, provided it is compatible.
  if (result == UpdateDialogResult::Ok) {
    EndLink();
    return Progress(ConsoleLoginProgress::Quit);
  }
  return AfterUpdateCheck();
}

ConsoleLoginProgress CConsoleSession::AfterUpdateCheck() {
  // Checked after the offer, so a console too old for the server can still be given the update.
  if (!m_handler.IsCompatible()) return FailLogin(kNotCompatibleText);
  Progress(ConsoleLoginProgress::WaitingForLoginResult);
  return ContinueLogin();
}

// Counts down one retry per failed try. From 2, the first failure leaves 1 and the second 0, both
// with a login asked again; the third finds 0 and ends in Failed, so three tries in all.
ConsoleLoginProgress CConsoleSession::FailTry() {
  if (m_retriesLeft > 0) {
    --m_retriesLeft;
    SetState(ConsoleSessionState::LoginRequested);
  } else {
    SetState(ConsoleSessionState::Failed);
  }
  m_retryTimer.Start(kRetryMs);
  return Progress(ConsoleLoginProgress::Failed);
}

// For a login that a repeat would not help: no retry is asked, and requests still waiting for
// replies are failed.
ConsoleLoginProgress CConsoleSession::FailLogin(const std::string& text) {
  EndLink();
  m_errorText = text;
  m_replies.FailAll();
  SetState(ConsoleSessionState::Failed);
  return Progress(ConsoleLoginProgress::Failed);
}

// Records the failure only; whatever is left of a link is ended by the next Login.
void CConsoleSession::SetFailed(const std::string& errorText) {
  m_errorText = errorText;
  SetState(ConsoleSessionState::Failed);
  Progress(ConsoleLoginProgress::Failed);
}

// With no retries left the timer is not consulted, so a login asked through RequestLogin need not
// wait for it.
bool CConsoleSession::IsLoginDue() const {
  return m_state == ConsoleSessionState::LoginRequested && (m_retriesLeft == 0 || m_retryTimer.IsExpired());
}

bool CConsoleSession::CheckConnection() {
  if (m_state != ConsoleSessionState::LoggedIn) return false;
  if (m_handler.IsConnected()) return true;
  // Logout acts only in the LoggedIn state and leaves Idle, so LoginRequested has to be set after
  // it.
  Logout();
  SetState(ConsoleSessionState::LoginRequested);
  // Only a primary link can count as moved. If it was made to port 1000 and the settings now say
  // 1001, 12 retries are given instead of 2.
  const bool moved = m_connectedToPrimary && (m_settings.GetServerIPAddress() != m_linkAddress ||
                                              m_settings.GetDataIpPort() != m_linkPort);
  if (moved) TraceInfo(kCode, "Crossbar has moved to %s port %u ... logging in there", m_settings.GetServerIPAddress().c_str(),
                       static_cast<unsigned>(m_settings.GetDataIpPort()));
  m_retriesLeft = moved ? kMovedServerRetries : kReconnectRetries;
  m_retryTimer.Stop();  // the first try is due at once
  return false;
}

void CConsoleSession::Logout() {
  if (m_state != ConsoleSessionState::LoggedIn) return;
  EndLink();
  m_paced.SetTarget(&m_queue);  // forgets what was waiting for the ended link
  m_replies.FailAll();
  m_burstComplete = false;
  SetState(ConsoleSessionState::Idle);
  m_administratorIndex = CConsoleLoginSubHandler::kMasterAdministrator;
  Progress(ConsoleLoginProgress::None);
}

// --- Received messages -----------------------------------------------------------------

void CConsoleSession::ProcessMessages() {
  // Messages are applied before expiry, so a reply already in the inbox is not timed out, and
  // before ContinueLogin, so a burst completed in this batch finishes the login in the same call.
  for (const ConsoleMessage& message : m_inbox.Take()) Apply(message);
  m_replies.Expire(MonotonicMs());
  FeedQueue();
  switch (m_progress) {
    case ConsoleLoginProgress::WaitingForUpdateCheck:
    case ConsoleLoginProgress::WaitingForLoginResult: (void)ContinueLogin(); break;
    default: break;
  }
}

std::int64_t CConsoleSession::MsUntilTimedWork() const { return m_replies.MsUntilNextExpiry(MonotonicMs()); }

// Offers each message to the store first, then handles what concerns the session. Cases that
// return are finished; those that break go on to the reply router.
void CConsoleSession::Apply(const ConsoleMessage& message) {
  const std::uint8_t* payload = message.payload.empty() ? nullptr : message.payload.data();
  const StoreMessageResult stored =
      ApplyStoreMessage(m_store, message.id, message.parameter, payload, message.payload.size());
  switch (static_cast<MessageId>(message.id)) {
    case MessageId::ADMIN_LOGIN_ACCEPTED:
      m_administratorIndex = m_handler.GetAdministratorIndex();
      m_privilegeLevel = m_handler.GetPrivilegeLevel();
      // A membership from an earlier login no longer counts; -1 equals no 16-bit party line id.
      m_membershipPartyLine = -1;
      return;
    case MessageId::ADMIN_LOGIN_COMPLETE: m_burstComplete = true; return;
    case MessageId::ADMIN_SYSTEM_STATUS_RESPONSE: ReadStatus(message); return;
    case MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS:
      // The facts are read from the store's copy, so they change only when the store took the
      // record.
      if (stored == StoreMessageResult::Stored) ReadSystemFacts();
      return;
    case MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE: m_membershipPartyLine = CReplyRouter::KeyOf(message); break;
    default: break;
  }
  if (!CReplyRouter::IsReply(message.id)) return;
  // Configuration records also come unasked (the burst, another console's change).
  if (stored == StoreMessageResult::NotForStore) (void)m_replies.Route(message);
  else (void)m_replies.RouteIfAsked(message);
}

void CConsoleSession::ReadStatus(const ConsoleMessage& message) {
  AdminSystemStatusPayload status;
  // A payload of another size is dropped whole: the last status stays and is not marked new.
  if (message.payload.size() != sizeof status) return;
  std::memcpy(&status, message.payload.data(), sizeof status);
  m_status.upTimeSeconds = static_cast<std::uint64_t>(status.upTimeSeconds);
  m_status.activeConnections = status.activeConnections;
  m_status.activeAudioInputs = status.activeAudioInputs;
  m_status.activeAudioOutputs = status.activeAudioOutputs;
  m_status.processorLoad = status.systemLoadPercent;
  m_status.secondProcessorFigure = status.processLoadPercent;
  m_status.failoverState = status.failoverStatus;
  m_status.rtsState = status.telexTrunkingStatus;
  m_status.rtsActive = status.telexTrunksInUse;
  m_status.rtsTotal = status.telexTrunksDefined;
  m_status.delecState = status.delecTrunkingStatus;
  m_status.delecActive = status.delecLinksConnected;
  m_status.delecTotal = status.delecLinksRunning;
  m_newStatus = true;
}

// Reading clears the mark, so several statuses between two calls are reported once, and a second
// reader would miss them.
bool CConsoleSession::TakeNewStatus() {
  const bool fresh = m_newStatus;
  m_newStatus = false;
  return fresh;
}

// The system options name the trunk masters the server links to: an RTS
// trunk master makes RTS trunking, else a Delec matrix makes Delec trunking;
// a telephone-interface master means the system has the interface.
void CConsoleSession::ReadSystemFacts() {
  const tagSystemOptions& options = m_store.SystemOptions();
  bool delec = false;
  for (std::uint32_t address : options.delecOratisAddress) delec = delec || address != 0;
  // RTS wins when both are configured: a nonzero telex master with a nonzero Delec address gives
  // Rts. Delec needs just one nonzero address in the list.
  m_trunking = options.telexTrunkMasterAddress != 0 ? TrunkingKind::Rts
               : delec                               ? TrunkingKind::Delec
                                                     : TrunkingKind::None;
  m_telephoneInterface = options.telexTifMasterAddress != 0;
}

// --- Requests --------------------------------------------------------------------------

bool CConsoleSession::Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  if (m_state != ConsoleSessionState::LoggedIn) return false;
  if (!m_paced.Copy(id, parameter, payload, length)) return false;
  // Messages held behind a full queue need a wake-up once it drains; that leads through
  // ProcessMessages to FeedQueue.
  if (m_paced.WaitingCount() > 0) m_handler.NotifyWhenQueueDrains();
  return true;
}

void CConsoleSession::FeedQueue() {
  m_paced.Feed();
  // Asked again as long as a refill leaves messages waiting.
  if (m_paced.WaitingCount() > 0) m_handler.NotifyWhenQueueDrains();
}

bool CConsoleSession::Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, const void* payload,
                              std::uint32_t length, MessageId replyId, int key, CReplyRouter::Completion done) {
  if (m_state != ConsoleSessionState::LoggedIn) return false;
  // The expected reply is registered before sending. If Send fails, CancelLast takes back this
  // very entry, so nothing may be registered in between.
  if (!m_replies.Expect(owner, Id(replyId), key, std::move(done), MonotonicMs())) return false;
  if (Send(id, parameter, payload, length)) return true;
  m_replies.CancelLast();
  return false;
}

bool CConsoleSession::SendPartyLineUpdate(CReplyRouter::Owner owner, std::uint16_t partyLineId, const void* payload,
                                          std::uint32_t length) {
  // With 7 as the last membership received, an update for 7 goes out at once, while one for 9
  // first asks for the membership of 9.
  if (m_membershipPartyLine == partyLineId)
    return Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, partyLineId, payload, length);
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  // Copied because the caller's buffer need not last until the reply arrives.
  std::vector<std::uint8_t> update(bytes, bytes + length);
  return Request(owner, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST, partyLineId, nullptr, 0,
                 MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, partyLineId,
                 [this, partyLineId, update = std::move(update)](const ConsoleMessage* reply) {
                   // A null reply means the request ended without an answer; the update is then
                   // dropped, although the caller was told true.
                   if (reply == nullptr) return;
                   (void)Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, partyLineId, update.data(),
                              static_cast<std::uint32_t>(update.size()));
                 });
}

}  // namespace orun
