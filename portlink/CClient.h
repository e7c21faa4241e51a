#pragma once
// One Portlink device as a station of Crossbar: the session core on the
// device's own link (DeviceLinkParts), its login and audio start, the 100 ms
// check of the link and of a telephone line, its voice-activity reports and
// what the login part hands a device (IDeviceSession): call notifications,
// hang-up and dial, the row refresh of the device list.
//
//   ConnectAndLogin -> ContinueLogin ... LoggedIn: the audio path starts;
//                      "Connected" and reports on, or "ERROR: Could not
//                      initialize audio devices" and state 1
//   CheckLinkAndLine (100 ms): a lost link -> state 2 with 2 retries,
//                      "Disconnected"; the line's changes to Crossbar
//
// Threads: the user-interface thread calls the public operations; the
// connection thread calls the IDeviceSession ones. The row refresh flag,
// the telephone line and the VAD time are atomics; the requesters belong to
// the connection thread; audio starts and stops on the user-interface
// thread only (33007 reaches it posted, with the device's number).
#include <atomic>
#include <memory>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "client/CSessionCore.h"
#include "client/CStatisticsDialogHolder.h"
#include "portlink/CCallRequesters.h"
#include "portlink/CLineSupervisor.h"
#include "portlink/DeviceLinkParts.h"
#include "portlink/IDeviceConfigurationDialogs.h"
#include "portlink/IDeviceSession.h"

namespace orun {

class CClientConfigurationData;
class IDeviceAudioPath;
class ITelephoneLine;

class CClient final : private DeviceLinkParts, public CSessionCore, public IDeviceSession {
 public:
  static constexpr const char* kConnectedText = "Connected";
  static constexpr const char* kDisconnectedText = "Disconnected";
  static constexpr const char* kAudioFailedText = "ERROR: Could not initialize audio devices";
  static constexpr const char* kPendingText = "Connection Pending";

  // tables (shared by every device) and audio outlive the device; device is
  // its slot 0-99: its key's AutomaticLogin is read, the row refreshed.
  CClient(CClientConfigurationData& tables, IDeviceAudioPath& audio, int device, std::vector<std::string> commandLine);
  ~CClient() override;

  int GetDeviceNumber() const { return static_cast<int>(GetSessionNumber()); }
  bool IsAutomaticLogin() const { return m_automaticLogin; }
  // Takes the row refresh request.
  bool TakeRowRefresh() { return m_rowRefresh.exchange(false, std::memory_order_acq_rel); }

  // Starts a login with the device's UserName and Password; then ContinueLogin.
  LoginProgress ConnectAndLogin();
  // Moves the login on; once logged in, starts the audio path.
  LoginProgress ContinueLogin();
  // The update dialog has ended (the login goes on, as ContinueLogin).
  LoginProgress UpdateDialogEnded(UpdateDialogResult result);
  // A connected device's 100 ms check; false when the link is gone.
  bool CheckLinkAndLine();
  // Queues 1010 when the transmit filter's voice activity changed and the
  // device's VAD time is not 0; the state is kept either way.
  void ReportVoiceActivity();
  // Command 33007: stops and starts the audio path when it runs, and starts
  // it when a logged-in device's last restart failed.
  void RestartAudio();
  // Once a second: a logged-in device shows a lost audio host (and its
  // return), or is logged out and waits when its audio cannot run on the
  // host again; a device kept from logging in by its host's absence asks
  // for its login once the host answers. True when the status text changed.
  bool CheckAudioHost();
  // Logged in while its audio host is lost.
  bool IsAudioLost() const { return m_audioLost; }
  // Kept from logging in until its audio host answers.
  bool IsWaitingForHost() const { return m_waitingForHost; }

  // --- Windows ----------------------------------------------------------------------
  void SetDialogs(IStatisticsDialogs* statistics, IDeviceConfigurationDialogs* configuration) {
    m_statisticsDialogs = statistics;
    m_configurationDialogs = configuration;
  }
  // "Statistics...": opens the window with the device's name, or closes it.
  void ShowStatistics() { m_statistics.Toggle(m_statisticsDialogs, GetLabelText()); }
  // Every second: feeds the window (receive and send rates, receive losses,
  // the send loss figures of the last status response); a hidden one goes.
  void UpdateStatistics();
  void CloseStatistics() { m_statistics.Close(); }
  bool IsStatisticsOpen() const { return m_statistics.IsOpen(); }
  // "Edit"/"Add": opens the configuration window, or closes it.
  void ShowConfiguration();
  // The window goes; the audio restarts with what it changed, the row is refreshed.
  void CloseConfiguration();
  bool IsConfigurationOpen() const { return m_configuration != nullptr; }
  bool IsConfigurationShown() const { return m_configuration && m_configuration->IsShown(); }

  // --- The device list ------------------------------------------------------------------
  // Its row's verdict on the device's key: ready (1) with a user name, else 0.
  void SetConfigured(bool configured) { SetState(configured ? SessionState::Idle : SessionState::Initial); }
  void SetAutomaticLogin(bool on) { m_automaticLogin = on; }

  CAudioGraph* AudioGraph() override;
  void GetAudioCounters(StatusReportPayload& report) override;

  // --- IDeviceSession (connection thread) ----------------------------------------
  bool IsTelephone() const override { return m_line.load(std::memory_order_acquire) != nullptr; }
  void SetRowRefresh() override { m_rowRefresh.store(true, std::memory_order_release); }
  void OnCallNotificationOn(int labelId) override;
  void OnCallNotificationOff(int labelId) override;
  void HangUp() override;
  void Dial(const std::string& digits) override;

 protected:
  bool StartLink(const std::string& name, const std::string& password) override;
  void OnLogout() override;

 private:
  // Starts the audio path once the login has succeeded.
  LoginProgress AfterLoginStep(LoginProgress progress);
  int StartAudio();
  void StopAudio();
  // State 5 with the host's problem as status, until CheckAudioHost finds it back.
  void WaitForHost(const std::string& problem);

  CClientConfigurationData& m_tables;
  IDeviceAudioPath& m_audio;
  bool m_automaticLogin = false;
  bool m_waitingForHost = false;
  bool m_audioLost = false;
  std::atomic<bool> m_rowRefresh{false};
  // Published while the audio runs, for the connection thread's line commands.
  std::atomic<ITelephoneLine*> m_line{nullptr};
  // The graph for the connection thread's status reports, guarded by m_audioMutex.
  std::mutex m_audioMutex;
  CAudioGraph* m_publishedGraph = nullptr;
  CLineSupervisor m_supervisor;
  CCallRequesters m_requesters;  // connection thread
  std::uint8_t m_lastVoiceState = 0;
  IStatisticsDialogs* m_statisticsDialogs = nullptr;
  IDeviceConfigurationDialogs* m_configurationDialogs = nullptr;
  CStatisticsDialogHolder m_statistics;
  std::unique_ptr<IDeviceConfigurationDialog> m_configuration;
};

}  // namespace orun
