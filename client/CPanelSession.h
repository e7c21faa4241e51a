#pragma once
// A panel's one session with Crossbar, free of any toolkit: it owns the link
// (IPanelLink: TCP socket, server connection handler, connection thread), the
// UDP audio socket, the 50-entry session queue every request of the panel
// goes through, the label sets and the party-line buffer, and the audio graph.
// Deskset's login window and main window drive it; orun-station runs it
// headless.
//
// The session core (CSessionCore) connects, logs in and reconnects; this
// class adds what a panel has: its link started for a panel's login part,
// the label sets, the party-line buffer, the audio graph and the dialogs.
//
// Requests queued before the login has proven the audio path are dropped:
// the queue is enabled only then (QueueRequest answers false).
//
// Threads: the user-interface thread calls every public operation except the
// ILoginSession ones, which the connection thread calls. What both threads
// touch is atomic, behind the core's lock (texts, window notifications),
// m_mutex (party-line buffer, window), CPanelBitSets' own mutex, or
// m_audioMutex (the graph as the status report reads its counters).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/CPanelBitSets.h"
#include "client/CSessionCore.h"
#include "client/CStatisticsDialogHolder.h"
#include "client/FilterConfiguration.h"
#include "client/ILoginSession.h"
#include "client/IPanelDialogs.h"
#include "client/IUpdateDialogView.h"

namespace orun {

class CAudioCodec;
class CAudioGraph;
class CClientConfigurationData;
class CProfileSettings;
class IAudioDevices;
class IPanelLink;
class IPanelWindow;
class IUpdateDownload;

using PanelSessionState = SessionState;

class CPanelSession final : public CSessionCore, public ILoginSession {
 public:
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

  // --- Audio ---------------------------------------------------------------------
  // 0, or the first failing step's code (traced).
  int StartAudio(bool startStreaming, bool runPlayback, bool connectSpeaker, bool dimEnable);
  void StopAudio();
  // Command 33007 and device changes: stops and starts again with the
  // streaming, speaker and dimming as they were and the same output volume.
  // A start that fails (settings the audio cannot run on) keeps nothing of
  // its graph; the next restart starts with what the failed one noted, so
  // usable settings bring the audio back as it was without a new login.
  void RestartAudio();
  // "microphone '<name>' is not connected" (or a speaker's) for the
  // operator's stored sound card that the server does not list now; empty
  // when all are there.
  std::string MissingSoundCard();
  bool IsAudioStarted() const { return m_audioStarted; }
  int ConnectSpeaker();
  int DisconnectSpeaker();
  // 1 headset, 2 speakerphone.
  int GetAudioHardwareSelection() const { return m_audioSelection; }
  void SetAudioHardwareSelection(int selection) { m_audioSelection = selection; }
  // The last audio start found both configured capture devices.
  bool BothCaptureDevicesFound() const { return m_bothCaptureDevicesFound; }
  // The graph while audio runs (null otherwise); for the panel's controls.
  CAudioGraph* AudioGraph() override { return m_graph.get(); }
  const CAudioGraph* AudioGraph() const { return m_graph.get(); }
  // Queues 1010 when the transmit filter's voice activity changed and the
  // own client options ask for voice-activity detection.
  void ReportTalkState();

  // --- Requests ------------------------------------------------------------------
  CPanelBitSets& BitSets() { return m_bitSets; }
  std::vector<std::uint8_t> GetPartyLineBuffer() const;

  // --- Window and dialogs ------------------------------------------------------------
  void SetMainWindow(IPanelWindow* window);
  void ClearMainWindow() { SetMainWindow(nullptr); }
  void SetDialogs(IPanelDialogs* dialogs) { m_dialogs = dialogs; }
  void ToggleStatisticsDialog();
  // The main window's timer: feeds the open dialog, or deletes it once hidden.
  void RefreshStatisticsDialog();
  void CloseStatisticsDialog() { m_statistics.Close(); }
  bool IsStatisticsDialogOpen() const { return m_statistics.IsOpen(); }
  void ShowSelectorAssignmentDialog();
  void CloseSelectorAssignmentDialog();
  // Posted after OnLabelListComplete: the open dialog loads its label list again.
  void ReloadSelectorAssignmentLabels();
  bool IsSelectorAssignmentDialogOpen() const { return m_assignment != nullptr; }

  // --- ILoginSession (connection thread) -------------------------------------------
  void SetBitSet(SessionBitSet set, const std::uint8_t* bytes, std::size_t count) override;
  void ClearBitSet(SessionBitSet set) override;
  void SetBit(SessionBitSet set, int bit) override;
  void SetPartyLineBuffer(const std::uint8_t* bytes, std::size_t count) override;
  void NotifyMainWindow(PanelNotification id, std::int32_t value) override;
  void OnLabelListComplete() override;
  std::uint32_t GetResetWord() const override { return GetSessionNumber(); }
  void NotifyAudioSettingsReceived() override { CSessionCore::NotifyAudioSettingsReceived(); }
  void GetAudioCounters(StatusReportPayload& report) override;

 protected:
  bool StartLink(const std::string& name, const std::string& password) override;
  void OnLogout() override;

 private:
  int ChooseAudioSelection();
  // Stops and destroys the graph, if any (also one that did not start).
  void DiscardGraph();
  FilterConfiguration MakeFilterConfiguration();
  std::string OutputDeviceName(int selection);
  // The filters' counters while audio runs; untouched otherwise.
  void ReadAudioCounters(PanelStatistics& figures) const;

  IPanelLink& m_link;
  CClientConfigurationData& m_tables;
  CProfileSettings& m_profile;
  IAudioDevices& m_devices;

  CPanelBitSets m_bitSets;

  mutable std::mutex m_mutex;  // the party-line buffer, the window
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
  // What a restart carries over from the graph it replaces.
  struct AudioRestartState {
    bool streaming = true;
    bool speaker = false;
    bool dim = false;
    bool haveVolume = false;
    int volume = 0;
  };
  std::optional<AudioRestartState> m_failedRestart;  // noted by a start that failed
  int m_audioSelection = kSpeakerphoneSelection;
  bool m_bothCaptureDevicesFound = false;
  bool m_speakerChanged = false;
  std::uint8_t m_lastVoiceState = 0;

  IPanelDialogs* m_dialogs = nullptr;
  CStatisticsDialogHolder m_statistics;
  std::unique_ptr<ISelectorAssignmentDialog> m_assignment;
  bool m_assignmentOpening = false;
  bool m_labelListLoading = false;
  bool m_closeDeferred = false;
};

// An output device name as a profile may hold it from another sound system:
// a leading "DirectSound: " is cut; any other name is kept whole.
std::string StripDirectSoundPrefix(const std::string& name);

}  // namespace orun
