#pragma once
// A panel's one session with Crossbar, free of any toolkit: it owns the link
// (IPanelLink: TCP socket, server connection handler, connection thread), the
// UDP audio socket, the 50-entry session queue every request of the panel
// goes through, the label sets and the party-line buffer, and the audio graph.
// Deskset's login window and main window drive it; orun-station runs it
// headless.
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
// posted event until the progress is final:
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
// has answered the handshake.
//
// Requests queued before the login has proven the audio path are dropped:
// the queue is enabled only then (QueueRequest answers false).
//
// Threads: the user-interface thread calls every public operation except the
// ILoginSession ones, which the connection thread calls. What both threads
// touch is atomic or behind m_mutex (texts, party-line buffer, window),
// CPanelBitSets' own mutex, or m_audioMutex (the graph as the status report
// reads its counters).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/CPanelBitSets.h"
#include "client/ILoginSession.h"
#include "client/IPanelDialogs.h"
#include "client/IUpdateDialogView.h"
#include "common/base/CTimeout.h"
#include "common/net/CIpSocket2.h"
#include "common/net/CMessageFifo.h"
#include "common/net/MessageCatalogue.h"

namespace orun {

class CAudioCodec;
class CAudioGraph;
class CClientConfigurationData;
class CProfileSettings;
class IAudioDevices;
class IPanelLink;
class IPanelWindow;
class IUpdateDownload;

enum class PanelSessionState : std::uint32_t {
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

class CPanelSession final : public ILoginSession {
 public:
  static constexpr std::uint16_t kQueueEntries = 50;
  static constexpr std::uint32_t kRetryMs = 5000;
  static constexpr int kReconnectRetries = 2;
  static constexpr std::size_t kPartyLineBufferBytes = 10000;
  static constexpr int kHeadsetSelection = 1;
  static constexpr int kSpeakerphoneSelection = 2;
  // The output volume scale the receive filter is given.
  static constexpr int kVolumeScaleFirst = 5000;
  static constexpr int kVolumeScaleSecond = 0;

  // Everything outlives the session.
  CPanelSession(IPanelLink& link, CClientConfigurationData& tables, CProfileSettings& profile,
                IAudioDevices& devices);
  ~CPanelSession() override;
  CPanelSession(const CPanelSession&) = delete;
  CPanelSession& operator=(const CPanelSession&) = delete;

  // --- Login and connection --------------------------------------------------------
  // The login window opens: keeps the word passed back with 33007, clears
  // the four label sets and the reconnect suspension.
  void Reset(std::uint32_t word);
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
  // Chooses the local address (the profile's when it is this machine's, else
  // the first usable one, written back), resolves the server's name and
  // connects to the primary, else the secondary; gives the two addresses'
  // texts. False with the error text set.
  bool Connect(std::string& localText, std::string& serverText);
  // Logged in, but the link has gone: Logout, then reconnect with 2 retries.
  void CheckConnection();
  // Only when logged in: closes the statistics dialog, stops the audio, ends
  // the link, closes the audio socket; state 1, client index -1.
  void Logout();
  void RequestReconnect() { SetState(PanelSessionState::ReconnectPending); }
  // A login that failed before it reached the session (the login window's
  // own checks): state 5 with the window's reason.
  void SetFailed(const std::string& errorText);
  // While the configuration dialog is open no automatic login is due.
  void SetReconnectSuspended(bool suspended) { m_reconnectSuspended = suspended; }
  // State 2, not suspended, and no retries left or the retry timer expired.
  bool IsReconnectDue() const;
  // Milliseconds until IsReconnectDue holds: 0 when it does, -1 when no
  // reconnect is pending or it is suspended (for the caller's timer).
  std::int64_t MsUntilReconnectDue() const;

  PanelSessionState GetState() const { return m_state.load(std::memory_order_acquire); }
  int GetRetriesLeft() const { return m_retriesLeft; }
  int GetClientIndex() const { return m_clientIndex.load(std::memory_order_acquire); }
  bool IsConnectedToPrimary() const override { return m_connectedToPrimary.load(std::memory_order_acquire); }
  std::string GetErrorText() const;
  std::string GetLabelText() const;
  std::string GetListenOnlyLabelText() const;
  const std::string& GetLoginName() const { return m_loginName; }

  // --- Audio ---------------------------------------------------------------------
  // 0, or the first failing step's code (traced).
  int StartAudio(bool startStreaming, bool runPlayback, bool connectSpeaker, bool dimEnable);
  void StopAudio();
  // Command 33007 and device changes: stops and starts again with the
  // streaming, speaker and dimming as they were and the same output volume.
  void RestartAudio();
  bool IsAudioStarted() const { return m_audioStarted; }
  int ConnectSpeaker();
  int DisconnectSpeaker();
  // 1 headset, 2 speakerphone.
  int GetAudioHardwareSelection() const { return m_audioSelection; }
  void SetAudioHardwareSelection(int selection) { m_audioSelection = selection; }
  // The last audio start found both configured capture devices.
  bool BothCaptureDevicesFound() const { return m_bothCaptureDevicesFound; }
  // The graph while audio runs (null otherwise); for the panel's controls.
  CAudioGraph* AudioGraph() { return m_graph.get(); }
  const CAudioGraph* AudioGraph() const { return m_graph.get(); }
  // Queues 1010 when the transmit filter's voice activity changed and the
  // own client options ask for voice-activity detection.
  void ReportTalkState();
  void SetSilenceSuppressionTime(std::uint8_t ms);

  // --- Requests ------------------------------------------------------------------
  // Queues a request (checked against the catalogue); false before the path
  // is proven, or when the queue is full.
  [[nodiscard]] bool QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length);
  CPanelBitSets& BitSets() { return m_bitSets; }
  std::vector<std::uint8_t> GetPartyLineBuffer() const;
  void GetStatusResponse(std::uint32_t& packetsReceived, std::uint32_t& packetsLost) const;

  // --- Window and dialogs ------------------------------------------------------------
  void SetMainWindow(IPanelWindow* window);
  void ClearMainWindow() { SetMainWindow(nullptr); }
  // The panel has started: the link's statistics reports begin.
  void EnableStatisticsReports();
  // The packed version Crossbar announced (0 before the handshake).
  std::uint32_t GetServerVersion() const;
  void SetDialogs(IPanelDialogs* dialogs) { m_dialogs = dialogs; }
  void ToggleStatisticsDialog();
  // The main window's timer: feeds the open dialog, or deletes it once hidden.
  void RefreshStatisticsDialog();
  void CloseStatisticsDialog() { m_statistics.reset(); }
  bool IsStatisticsDialogOpen() const { return m_statistics != nullptr; }
  void ShowSelectorAssignmentDialog();
  void CloseSelectorAssignmentDialog();
  // Posted after OnLabelListComplete: the open dialog loads its label list again.
  void ReloadSelectorAssignmentLabels();
  bool IsSelectorAssignmentDialogOpen() const { return m_assignment != nullptr; }

  // --- ILoginSession (connection thread) -------------------------------------------
  void SetClientIndex(int index) override { m_clientIndex.store(index, std::memory_order_release); }
  void SetLoginNames(const std::string& labelText, const std::string& listenOnlyText) override;
  void SetErrorText(const std::string& text) override;
  void SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) override;
  void SetBitSet(SessionBitSet set, const std::uint8_t* bytes, std::size_t count) override;
  void ClearBitSet(SessionBitSet set) override;
  void SetBit(SessionBitSet set, int bit) override;
  void SetPartyLineBuffer(const std::uint8_t* bytes, std::size_t count) override;
  void NotifyMainWindow(PanelNotification id, std::int32_t value) override;
  void OnLabelListComplete() override;
  std::uint32_t GetResetWord() const override { return m_resetWord.load(std::memory_order_acquire); }
  CIpSocket2& AudioSocket() override { return m_audioSocket; }
  CMessageFifo& SessionQueue() override { return m_queue; }
  void GetAudioCounters(StatusReportPayload& report) override;

 private:
  void SetState(PanelSessionState state) { m_state.store(state, std::memory_order_release); }
  LoginProgress FailTry();
  LoginProgress FailLogin();
  LoginProgress AfterUpdateCheck();
  LoginProgress Progress(LoginProgress progress) { return m_progress = progress; }
  int ChooseAudioSelection();
  int ConfigureTransmitFilter();
  int ConfigureReceiveFilter();
  int CodecForServer() const;
  std::string OutputDeviceName(int selection);
  // The filters' counters while audio runs; untouched otherwise.
  void ReadAudioCounters(PanelStatistics& figures) const;
  const char* TraceName() const { return m_loginName.c_str(); }

  IPanelLink& m_link;
  CClientConfigurationData& m_tables;
  CProfileSettings& m_profile;
  IAudioDevices& m_devices;

  std::atomic<PanelSessionState> m_state{PanelSessionState::Initial};
  LoginProgress m_progress = LoginProgress::None;
  int m_retriesLeft = 0;
  CTimeout m_retryTimer{kRetryMs};
  bool m_reconnectSuspended = false;
  std::atomic<std::uint32_t> m_resetWord{0};
  std::atomic<int> m_clientIndex{-1};
  std::atomic<bool> m_connectedToPrimary{true};
  std::string m_loginName;

  CIpSocket2 m_audioSocket;
  CMessageFifo m_queue{kQueueEntries};
  CPanelBitSets m_bitSets;
  std::atomic<std::uint32_t> m_statusReceived{0};
  std::atomic<std::uint32_t> m_statusLost{0};

  mutable std::mutex m_mutex;  // the texts, the party-line buffer, the window
  std::string m_errorText;
  std::string m_labelText;
  std::string m_listenOnlyText;
  std::vector<std::uint8_t> m_partyLine;
  IPanelWindow* m_window = nullptr;

  // Audio: the graph exists while audio runs (user-interface thread). It is
  // published for the connection thread's counters only once started, and
  // taken back before it is torn down, under m_audioMutex.
  mutable std::mutex m_audioMutex;
  std::unique_ptr<CAudioGraph> m_graph;
  CAudioGraph* m_publishedGraph = nullptr;  // guarded by m_audioMutex
  CAudioCodec* m_echoReference = nullptr;  // the transmit filter's codec channel
  bool m_audioStarted = false;
  int m_audioSelection = kSpeakerphoneSelection;
  bool m_bothCaptureDevicesFound = false;
  bool m_speakerChanged = false;
  std::uint8_t m_lastVoiceState = 0;

  IPanelDialogs* m_dialogs = nullptr;
  std::unique_ptr<IStatisticsDialog> m_statistics;
  std::unique_ptr<ISelectorAssignmentDialog> m_assignment;
  bool m_assignmentOpening = false;
  bool m_labelListLoading = false;
  bool m_closeDeferred = false;
};

// An output device name as a profile may hold it from another sound system:
// a leading "DirectSound: " is cut; any other name is kept whole.
std::string StripDirectSoundPrefix(const std::string& name);

}  // namespace orun
