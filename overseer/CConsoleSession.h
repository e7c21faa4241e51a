#pragma once
// Overseer's one session with Crossbar, free of any toolkit: the TCP link
// (socket, server connection handler, connection thread with 500,000-byte
// buffers), the 300-entry session queue every request goes through (behind
// an order-keeping front, so a full queue holds the rest instead of losing
// them), the inbox of received messages, the server's status, the trunking
// facts and the routing of replies to the windows that asked.
//
// Session states (GetState):
//   0 initial      construction         -> the login window
//   1 idle         Logout               -> RequestLogin
//   2 login asked  RequestLogin; a failed try with retries left;
//                  CheckConnection (2 retries, 12 when Crossbar moved)
//                  -> Login once IsLoginDue
//   3 connecting   Login                -> its end
//   4 logged in    the burst has reached the store -> Logout, CheckConnection
//   5 failed       no retries left; not compatible; rejected
//
// Logging in never waits on the caller's thread (beyond the TCP connects,
// 2,000 ms a server): Login connects and starts the link; every wake-up
// (SetWake: posted by the connection thread when messages arrive, the
// handshake is answered or the link ends) calls ProcessMessages, which moves
// the login on (WaitingForUpdateCheck -> UpdateOffered | WaitingForLoginResult
// -> LoggedIn | Failed), fills the store and the status and routes replies.
// An offered update: the caller runs the update dialog on UpdateDownload()
// and reports UpdateDialogEnded (Ok: Quit, the installer runs).
//
// Threads: every public operation runs on the user-interface thread (the
// store's). The connection thread reaches the session only through the
// handler's atomics, the inbox and the session queue, which lock themselves.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "client/ClientProgramIdentity.h"
#include "client/CServerConnectionHandler.h"
#include "client/IUpdateDialogView.h"
#include "common/base/CTimeout.h"
#include "common/net/CIpSocket.h"
#include "common/net/CMessageFifo.h"
#include "common/net/CPacedQueue.h"
#include "overseer/CConsoleInbox.h"
#include "overseer/CConsoleLoginSubHandler.h"
#include "overseer/IConsoleLoginSession.h"
#include "overseer/IConsoleMainSession.h"
#include "overseer/IConsoleRequestLink.h"
#include "overseer/CReplyRouter.h"

namespace orun {

class CConsoleSettings;
class CConsoleStore;

using CConsoleConnectionHandler = CServerConnectionHandler<CConsoleLoginSubHandler>;

enum class ConsoleSessionState : std::uint32_t {
  Initial = 0,
  Idle = 1,
  LoginRequested = 2,
  Connecting = 3,
  LoggedIn = 4,
  Failed = 5,
};

enum class ConsoleLoginProgress { None, WaitingForUpdateCheck, UpdateOffered, WaitingForLoginResult, LoggedIn, Failed, Quit };

enum class TrunkingKind { None, Rts, Delec };

// The last ADMIN_SYSTEM_STATUS_RESPONSE.
struct ConsoleStatus {
  std::uint64_t upTimeSeconds = 0;
  std::uint16_t activeConnections = 0;
  std::uint16_t activeAudioInputs = 0;
  std::uint16_t activeAudioOutputs = 0;
  std::uint8_t processorLoad = 0;
  std::uint8_t secondProcessorFigure = 0;
  std::uint8_t failoverState = 0;
  std::uint8_t rtsState = 0, rtsActive = 0, rtsTotal = 0;
  std::uint8_t delecState = 0, delecActive = 0, delecTotal = 0;
};

class CConsoleSession final : public IConsoleLoginSession, public IConsoleMainSession, public IConsoleRequestLink {
 public:
  static constexpr std::uint16_t kQueueEntries = 300;
  static constexpr std::uint32_t kRetryMs = 5000;
  static constexpr int kReconnectRetries = 2;
  // A link that ended because Crossbar moved to another address or data port
  // (this console's system settings, or another's) is tried for a minute:
  // Crossbar restarts before it listens there.
  static constexpr int kMovedServerRetries = 12;
  static constexpr int kLinkBufferBytes = 500000;
  static constexpr std::uint8_t kFullPrivileges = 1;

  // store and settings outlive the session.
  CConsoleSession(CConsoleStore& store, CConsoleSettings& settings, ClientProgramIdentity identity);
  ~CConsoleSession() override;
  CConsoleSession(const CConsoleSession&) = delete;
  CConsoleSession& operator=(const CConsoleSession&) = delete;

  // Before the first login: how the connection thread posts one wake-up to
  // this thread, which then calls ProcessMessages.
  void SetWake(std::function<void()> wake) { m_inbox.SetWake(std::move(wake)); }
  // For a headless owner: waits for the next wake-up, at most timeoutMs.
  bool WaitForWake(int timeoutMs) { return m_inbox.Wait(timeoutMs); }

  // --- Login and connection ---
  ConsoleLoginProgress Login(const std::string& name, const std::string& password) override;
  ConsoleLoginProgress GetLoginProgress() const override { return m_progress; }
  IUpdateDownload& UpdateDownload() override { return m_handler; }
  ConsoleLoginProgress UpdateDialogEnded(UpdateDialogResult result) override;
  // Only when logged in: ends the link; state 1.
  void Logout() override;
  // Only when logged in (else false): true while the link runs; otherwise
  // Logout, then state 2 with 2 retries, the first due at once.
  bool CheckConnection() override;
  void RequestLogin() override { SetState(ConsoleSessionState::LoginRequested); }
  void SetFailed(const std::string& errorText) override;
  // State 2 and no retry pending or its timer expired.
  bool IsLoginDue() const override;

  // The wake-up's work: the inbox into the store, the status and the
  // replies; the login moved on; requests past their time completed.
  void ProcessMessages();
  // Milliseconds until ProcessMessages has timed work (a reply's time
  // running out) without a wake-up; -1 with none.
  std::int64_t MsUntilTimedWork() const;

  ConsoleSessionState GetState() const override { return m_state; }
  int GetRetriesLeft() const { return m_retriesLeft; }
  const std::string& GetErrorText() const override { return m_errorText; }
  const std::string& GetLoginName() const { return m_loginName; }
  bool IsConnectedToPrimary() const { return m_connectedToPrimary; }
  std::uint16_t GetAdministratorIndex() const { return m_administratorIndex; }
  std::uint8_t GetPrivilegeLevel() const { return m_privilegeLevel; }
  bool HasFullPrivileges() const override { return m_privilegeLevel == kFullPrivileges; }
  // The server's packed version from the last handshake's answer (0 before one).
  std::uint32_t GetServerVersion() const { return m_serverVersion; }
  bool IsLinkConnected() const { return m_handler.IsConnected(); }

  // --- Status and system facts ---
  const ConsoleStatus& GetStatus() const override { return m_status; }
  // True once after each new status.
  bool TakeNewStatus() override;
  TrunkingKind GetTrunkingKind() const override { return m_trunking; }
  bool HasTrunking() const { return m_trunking != TrunkingKind::None; }
  bool HasTelephoneInterface() const { return m_telephoneInterface; }

  // --- Requests ---
  // Queues a message (payload copied, checked against the catalogue); false
  // when not logged in or the payload does not fit the message.
  [[nodiscard]] bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override;
  // Sends a request whose reply (replyId with key) completes `done` only.
  [[nodiscard]] bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, const void* payload,
                             std::uint32_t length, MessageId replyId, int key, CReplyRouter::Completion done) override;
  // A party-line update goes out against the membership this session last
  // received for that party line; without one the membership is asked first.
  [[nodiscard]] bool SendPartyLineUpdate(CReplyRouter::Owner owner, std::uint16_t partyLineId, const void* payload,
                                         std::uint32_t length);
  // A closing window's requests end without completing.
  void CancelRequests(CReplyRouter::Owner owner) override { m_replies.Cancel(owner); }
  bool IsLoggedIn() const override { return m_state == ConsoleSessionState::LoggedIn && m_handler.IsConnected(); }
  std::size_t PendingRequests() const { return m_replies.PendingCount(); }
  std::size_t WaitingMessages() const { return m_paced.WaitingCount(); }
  // Messages sent but not yet taken by the link.
  bool HasUnsentMessages() const {
    return m_paced.WaitingCount() > 0 || m_queue.FreeEntries() + 1u < m_queue.GetCapacity();
  }

 private:
  void SetState(ConsoleSessionState state) { m_state = state; }
  ConsoleLoginProgress Progress(ConsoleLoginProgress progress) { return m_progress = progress; }
  ConsoleLoginProgress ContinueLogin();
  ConsoleLoginProgress AfterUpdateCheck();
  ConsoleLoginProgress FailTry();
  ConsoleLoginProgress FailLogin(const std::string& text);
  bool Connect(const std::string& name, const std::string& password);
  void Apply(const ConsoleMessage& message);
  void ReadStatus(const ConsoleMessage& message);
  void ReadSystemFacts();
  void EndLink();
  void FeedQueue();

  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  CConsoleInbox m_inbox;
  CMessageFifo m_queue{kQueueEntries};
  CConsoleConnectionHandler m_handler;
  CIpSocket m_socket;
  bool m_linkStarted = false;
  CPacedQueue m_paced;
  CReplyRouter m_replies;

  ConsoleSessionState m_state = ConsoleSessionState::Initial;
  ConsoleLoginProgress m_progress = ConsoleLoginProgress::None;
  int m_retriesLeft = 0;
  CTimeout m_retryTimer{kRetryMs};
  std::string m_errorText;
  std::string m_loginName;
  bool m_connectedToPrimary = true;
  std::string m_linkAddress;    // the primary's address and data port the link was made with
  std::uint32_t m_linkPort = 0;
  bool m_burstComplete = false;
  std::uint16_t m_administratorIndex = CConsoleLoginSubHandler::kMasterAdministrator;
  std::uint8_t m_privilegeLevel = 0;
  // Copied once the handshake is answered: the connection thread writes the
  // handler's copy, published to this thread by the check's release.
  std::uint32_t m_serverVersion = 0;
  ConsoleStatus m_status;
  bool m_newStatus = false;
  TrunkingKind m_trunking = TrunkingKind::None;
  bool m_telephoneInterface = false;
  int m_membershipPartyLine = -1;  // the party line of the last membership answer
};

}  // namespace orun
