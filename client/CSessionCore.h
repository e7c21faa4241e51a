#pragma once
// A client's one session with Crossbar, whatever the program (a Deskset
// panel, a Portlink device): connecting to the primary or the secondary
// server, starting the link, the login's progress, reconnecting after a lost
// link, and what the login part writes (client index, names, status text,
// the last status response). It owns the UDP audio socket and the 50-entry
// session queue every request goes through; the program's session derives
// from it and opens the link for its own kind of session (StartLink).
//
// Session states (GetState):
//   0 initial      construction            -> first Login
//   1 idle         Logout                  -> Login
//   2 reconnect    RequestReconnect; a failed try with retries left;
//                  CheckConnection (2 retries) -> Login once IsReconnectDue
//   3 connecting   Login                   -> its end
//   4 logged in    a successful Login      -> Logout, CheckConnection
//   5 failed       a failed try without retries; not compatible; rejected
//
// Logging in never waits on the caller's thread (beyond the TCP connects,
// 2,000 ms a server). Login connects and starts the link and returns the
// login's progress; the caller then calls ContinueLogin from a timer or a
// posted event (at the latest when MsUntilAnswerDue has passed) until the
// progress is final:
//
//   Login ----> WaitingForUpdateCheck --(offer)--> UpdateOffered
//                  |                                  | the caller runs the update
//                  v                                  | dialog on UpdateDownload(),
//               WaitingForLoginResult <---------------+ then UpdateDialogEnded(result)
//                  |                                  | (Ok: Quit, the program ends
//                  v                                  |  so that the installer runs)
//               LoggedIn | Failed                     v
//                                                    Quit
//
// After a lost link the caller polls IsReconnectDue and calls Login again:
// three tries, the first at once, the second 5,000 ms after the first
// failure, the third at once after the second; then state 5. A try fails
// when no server accepts the connection or the link ends before Crossbar
// has answered the handshake. A primary that accepts and gives no answer
// within kServerAnswerTimeoutMs (a stopped process) is left for the
// secondary within the same try.
//
// The session has a number its notifications carry (Deskset's reset word, a
// Portlink device's number): NotifyAudioSettingsReceived posts 33007 with it.
//
// Threads: the user-interface thread calls every public operation except the
// ILinkSession ones, which the connection thread calls. What both threads
// touch is atomic or behind m_mutex (texts, notification sink).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/ILinkSession.h"
#include "client/IUpdateDialogView.h"
#include "client/ServerConnectStep.h"
#include "common/base/CTimeout.h"
#include "common/net/CIpSocket2.h"
#include "common/net/CMessageFifo.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CAudioGraph;
class ILinkSettings;
class IServerLink;
class ISessionNotifications;
class IUpdateDownload;

enum class SessionState : std::uint32_t {
  Initial = 0,
  Idle = 1,
  ReconnectPending = 2,
  Connecting = 3,
  LoggedIn = 4,
  Failed = 5,
};

enum class LoginProgress {
  None,                   // no login under way
  WaitingForUpdateCheck,  // the handshake's answer
  UpdateOffered,          // run the update dialog, then UpdateDialogEnded
  WaitingForLoginResult,  // the login and its audio path test
  LoggedIn,
  Failed,                 // GetErrorText says why
  Quit,                   // an update's installer was started: end the program
};

class CSessionCore : public virtual ILinkSession {
 public:
  static constexpr std::uint16_t kQueueEntries = 50;
  static constexpr std::uint32_t kRetryMs = 5000;
  static constexpr int kReconnectRetries = 2;
  // The window command that asks for an audio restart with the new settings.
  static constexpr int kAudioSettingsCommand = 33007;

  // link and settings outlive the session.
  CSessionCore(IServerLink& link, ILinkSettings& settings);
  ~CSessionCore() override;
  CSessionCore(const CSessionCore&) = delete;
  CSessionCore& operator=(const CSessionCore&) = delete;

  // --- Login and connection --------------------------------------------------------
  void SetSessionNumber(std::uint32_t number) { m_number.store(number, std::memory_order_release); }
  std::uint32_t GetSessionNumber() const { return m_number.load(std::memory_order_acquire); }
  // Starts a login (state 3); see the progress above.
  LoginProgress Login(const std::string& name, const std::string& password);
  // Moves a login under way on; the progress so far.
  LoginProgress ContinueLogin();
  LoginProgress GetLoginProgress() const { return m_progress; }
  // The offered update, while UpdateOffered.
  IUpdateDownload& UpdateDownload();
  // The update dialog has ended: Ok -> Quit; Cancel -> the login goes on.
  LoginProgress UpdateDialogEnded(UpdateDialogResult result);
  // Client index -1, keeps the name, Connect, then starts the link; false
  // (state 5, traced) on failure.
  bool ConnectAndStart(const std::string& name, const std::string& password);
  // Chooses the local address (the settings' when it is this machine's, else
  // the first usable one, written back), resolves the server's name and
  // connects to the primary, else the secondary; gives the two addresses'
  // texts. False with the error text set.
  // secondaryOnly: the primary did not answer; the secondary alone is tried.
  bool Connect(std::string& localText, std::string& serverText, bool secondaryOnly = false);
  // Milliseconds until a handshake under way is given up as unanswered (for
  // the caller's wait); -1 when none is under way.
  std::int64_t MsUntilAnswerDue() const;
  // Logged in, but the link has gone: Logout, then reconnect with 2 retries.
  void CheckConnection();
  // Only when logged in: the program's own end (OnLogout), the link ended,
  // the audio socket closed; state 1, client index -1.
  void Logout();
  void RequestReconnect() { SetState(SessionState::ReconnectPending); }
  // A login that failed before it reached the session: state 5 with the reason.
  void SetFailed(const std::string& errorText);
  // While a configuration dialog is open no automatic login is due.
  void SetReconnectSuspended(bool suspended) { m_reconnectSuspended = suspended; }
  // State 2, not suspended, and no retries left or the retry timer expired.
  bool IsReconnectDue() const;
  // Milliseconds until IsReconnectDue holds: 0 when it does, -1 when no
  // reconnect is pending or it is suspended (for the caller's timer).
  std::int64_t MsUntilReconnectDue() const;

  SessionState GetState() const { return m_state.load(std::memory_order_acquire); }
  int GetRetriesLeft() const { return m_retriesLeft; }
  int GetClientIndex() const { return m_clientIndex.load(std::memory_order_acquire); }
  bool IsConnectedToPrimary() const override { return m_connectedToPrimary.load(std::memory_order_acquire); }
  std::string GetErrorText() const;
  std::string GetLabelText() const;
  std::string GetListenOnlyLabelText() const;
  const std::string& GetLoginName() const { return m_loginName; }

  // --- Audio, requests, notifications -------------------------------------------------
  // The graph while audio runs (null otherwise).
  virtual CAudioGraph* AudioGraph() = 0;
  // The transmit filter's silence suppression, traced when it cannot be set.
  void SetSilenceSuppressionTime(std::uint8_t ms);
  // Queues a request (checked against the catalogue); false before the path
  // is proven, or when the queue is full.
  [[nodiscard]] bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  void GetStatusResponse(std::uint32_t& packetsReceived, std::uint32_t& packetsLost) const;
  // The program has started: the link's statistics reports begin.
  void EnableStatisticsReports();
  // The packed version Crossbar announced (0 before the handshake).
  std::uint32_t GetServerVersion() const;
  void SetNotificationSink(ISessionNotifications* sink);
  // Posts a command to the sink, if any.
  void Notify(int id, std::int32_t value);
  // Posts 33007 with the session's number.
  void NotifyAudioSettingsReceived() override {
    Notify(kAudioSettingsCommand, static_cast<std::int32_t>(GetSessionNumber()));
  }

  // --- ILinkSession (connection thread) -------------------------------------------
  void SetClientIndex(int index) override { m_clientIndex.store(index, std::memory_order_release); }
  void SetLoginNames(const std::string& labelText, const std::string& listenOnlyText) override;
  void SetErrorText(const std::string& text) override;
  void SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) override;
  CIpSocket2& AudioSocket() override { return m_audioSocket; }
  CMessageFifo& SessionQueue() override { return m_queue; }

 protected:
  // Gives the link the credentials and this session and starts it; false
  // when it cannot start.
  virtual bool StartLink(const std::string& name, const std::string& password) = 0;
  // Logout's first step, while the link still runs: the program's dialogs and audio.
  virtual void OnLogout() {}
  IServerLink& Link() { return m_link; }
  const char* TraceName() const { return m_loginName.c_str(); }
  void SetState(SessionState state) { m_state.store(state, std::memory_order_release); }

 private:
  LoginProgress FailTry();
  // No compatibility answer from the server connected to: the primary's
  // partner is tried within the same try; false when there is none to try.
  bool MoveToSecondary();
  LoginProgress FailLogin();
  LoginProgress AfterUpdateCheck();
  LoginProgress Progress(LoginProgress progress) { return m_progress = progress; }

  IServerLink& m_link;
  ILinkSettings& m_settings;

  std::atomic<SessionState> m_state{SessionState::Initial};
  LoginProgress m_progress = LoginProgress::None;
  int m_retriesLeft = 0;
  CTimeout m_retryTimer{kRetryMs};
  bool m_reconnectSuspended = false;
  std::atomic<std::uint32_t> m_number{0};
  std::atomic<int> m_clientIndex{-1};
  std::atomic<bool> m_connectedToPrimary{true};
  std::string m_loginName;
  std::string m_password;  // while the handshake is under way: a move to the secondary logs in again
  CTimeout m_answerTimer;  // the handshake's answer, from each link's start

  CIpSocket2 m_audioSocket;
  CMessageFifo m_queue{kQueueEntries};
  std::atomic<std::uint32_t> m_statusReceived{0};
  std::atomic<std::uint32_t> m_statusLost{0};

  mutable std::mutex m_mutex;  // the texts and the sink
  std::string m_errorText;
  std::string m_labelText;
  std::string m_listenOnlyText;
  ISessionNotifications* m_sink = nullptr;
};

}  // namespace orun
