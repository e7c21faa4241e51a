/*
 * Runs a panel's audio, bit sets, party-line buffer and dialogs on top of the session core.
 * StartAudio picks the microphone, builds and configures the graph and only then publishes it
 * through m_publishedGraph; StopAudio withdraws it before teardown, so counters read under
 * m_audioMutex never meet a half-built graph. RestartAudio joins the two and carries the audio
 * state over, with m_failedRestart keeping that state across starts that fail. The assignment
 * dialog is guarded by flags, because a close can arrive while it is still opening or loading. The
 * ILoginSession methods at the end store what the connection thread delivers.
 */
#include "client/CPanelSession.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/CFilterList.h"
#include "audio/DeviceSelection.h"
#include "audio/EndpointEnumeration.h"
#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/IPanelLink.h"
#include "client/IPanelWindow.h"
#include "client/FilterConfiguration.h"
#include "client/StatusReportCounters.h"
#include "common/base/CSoftwareVersion.h"
#include "common/log/Trace.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr const char* kDirectSoundPrefix = "DirectSound: ";

PanelBitSet ToPanelSet(SessionBitSet set) {
  switch (set) {
    case SessionBitSet::ClientConnectionState: return PanelBitSet::ClientConnectionState;
    case SessionBitSet::SystemConnectionState: return PanelBitSet::SystemConnectionState;
    case SessionBitSet::TalkRestore: return PanelBitSet::TalkRestore;
    case SessionBitSet::ListenRestore: return PanelBitSet::ListenRestore;
  }
  // Reached only by a value outside the cases above; the switch has no default, so the function
  // still needs a result here.
  return PanelBitSet::Panel;
}

}  // namespace

// compare clamps to the name's length, so a name shorter than the prefix simply differs and comes
// back whole. "DirectSound: Headset" becomes "Headset".
std::string StripDirectSoundPrefix(const std::string& name) {
  const std::size_t prefix = std::strlen(kDirectSoundPrefix);
  return name.compare(0, prefix, kDirectSoundPrefix) == 0 ? name.substr(prefix) : name;
}

CPanelSession::CPanelSession(IPanelLink& link, CClientConfigurationData& tables, CProfileSettings& profile,
                             IAudioDevices& devices)
    : CSessionCore(link, profile), m_link(link), m_tables(tables), m_profile(profile), m_devices(devices) {}

CPanelSession::~CPanelSession() {
  // The dialogs go before the audio, and the audio before the link. StopAudio is called only when
  // audio runs, as it would otherwise trace a warning.
  m_statistics.Close();
  m_assignment.reset();
  if (m_audioStarted) StopAudio();
  Link().Disconnect();  // before the members the connection thread reaches
}

// --- Login and connection ------------------------------------------------------------

void CPanelSession::Reset(std::uint32_t word) {
  SetSessionNumber(word);
  m_bitSets.ClearLabelSets();
  SetReconnectSuspended(false);
}

bool CPanelSession::StartLink(const std::string& name, const std::string& password) {
  return m_link.Start(name, password, *this);
}

void CPanelSession::OnLogout() {
  CloseStatisticsDialog();
  StopAudio();
  // StopAudio leaves this note alone; dropping it here keeps a restart after the next login from
  // taking over this session's streaming, speaker and dimming.
  m_failedRestart.reset();
}

// --- Audio ----------------------------------------------------------------------------

std::string CPanelSession::OutputDeviceName(int selection) {
  const std::string stored = m_profile.GetAudioOutputDevice(selection);
  const std::string name = StripDirectSoundPrefix(stored);
  // Writes the shortened name back, so the prefix is cut once and later reads find the plain name.
  // The result is ignored because the name returned is usable even if the write fails.
  if (name != stored) (void)m_profile.SetAudioOutputDevice(selection, name);
  return name;
}

// Looks up both stored microphones among the devices present and moves m_audioSelection to the
// other one only when the selected one is absent and the other is there: headset (1) selected with
// only the speakerphone connected gives 2. With neither present the selection stays, and the
// graph's own initialization has to report the problem.
int CPanelSession::ChooseAudioSelection() {
  m_bothCaptureDevicesFound = false;
  const std::string headset = m_profile.GetAudioInputDevice(kHeadsetSelection);
  const std::string speakerphone = m_profile.GetAudioInputDevice(kSpeakerphoneSelection);
  CFilterList list;
  const int listed = EnumFiltersToList(m_devices, 1, list);
  if (listed != 0) {
    TraceError(kCode, "***ERROR*** Failed to enumerate audio input devices (0x%0x)", static_cast<unsigned>(listed));
    return listed;
  }
  const bool headsetPresent = list.Find(-1, headset) >= 0;
  const bool speakerphonePresent = list.Find(-1, speakerphone) >= 0;
  ReleaseFilterList(list);
  m_bothCaptureDevicesFound = headsetPresent && speakerphonePresent;
  if (m_audioSelection == kHeadsetSelection && !headsetPresent && speakerphonePresent)
    m_audioSelection = kSpeakerphoneSelection;
  else if (m_audioSelection == kSpeakerphoneSelection && !speakerphonePresent && headsetPresent)
    m_audioSelection = kHeadsetSelection;
  return 0;
}

// Order matters: the selection is settled first because the device, channel and level lookups use
// it, devices and formats are set before the graphs are initialized, and the filters are
// configured after that. If audio already runs, the call answers 0 and its arguments have no
// effect; RestartAudio is the way to apply new settings.
int CPanelSession::StartAudio(bool startStreaming, bool runPlayback, bool connectSpeaker, bool dimEnable) {
  const char* name = TraceName();
  if (m_audioStarted) {
    TraceWarning(kCode, "{%s}: WARNING: Attempt to start Audio Capture and Playback but it was already started ", name);
    return 0;
  }
  // A start that fails keeps nothing half-built, and the state it was asked
  // for is what the next restart starts with (a closed microphone stays closed).
  const auto failed = [&](int result) {
    DiscardGraph();
    m_failedRestart = AudioRestartState{startStreaming, connectSpeaker, dimEnable};
    return result;
  };
  if (const int chosen = ChooseAudioSelection(); chosen != 0) return failed(chosen);
  // Zero-initialized because the lookup's result is ignored; the fields have defined values even
  // if nothing is filled in.
  tagAudioSettings settings{};
  (void)m_tables.GetAudioSettingsRecord(GetClientIndex(), settings);
  if (!m_graph) m_graph = std::make_unique<CAudioGraph>(m_devices, nullptr, AudioGraphProgram::Deskset);
  CAudioGraph& graph = *m_graph;
  graph.SetNativeAudioFormat(1, 2, settings.encodeSampleRateHz);
  graph.SetInputDevice(m_audioSelection, m_profile.GetAudioInputDevice(m_audioSelection));
  graph.SetInputChannelFormat(static_cast<int>(m_profile.GetAudioInputChannel(m_audioSelection)));
  graph.SetOutputDeviceName(OutputDeviceName(kHeadsetSelection));
  graph.SetOutputChannelFormat(CAudioGraph::kHeadsetOutput,
                               static_cast<int>(m_profile.GetAudioOutputChannel(kHeadsetSelection)));
  graph.SetSpeakerOutputDeviceName(OutputDeviceName(kSpeakerphoneSelection));
  graph.SetOutputChannelFormat(CAudioGraph::kSpeakerOutput,
                               static_cast<int>(m_profile.GetAudioOutputChannel(kSpeakerphoneSelection)));
  TracePrint("Calling m_pAudioGraph->InitializeAudioGraphs() ...");
  const int initialized = graph.InitializeAudioGraphs();
  TracePrint("... Done.");
  if (initialized != 0) return failed(initialized);
  const FilterConfiguration filters = MakeFilterConfiguration();
  // The transmit filter comes first: configuring it yields m_echoReference, which the receive
  // filter's configuration below takes. A graph without the filter counts as a failed step.
  const int tx = graph.TxFilter() ? ConfigureTransmitFilter(*graph.TxFilter(), filters, m_echoReference)
                                  : CAudioGraph::kResultFail;
  if (tx != 0) {
    TraceError(kCode, "***ERROR*** Failed to configure Audio Transmit filter (0x%0x)", static_cast<unsigned>(tx));
    return failed(tx);
  }
  const int rx = graph.RxFilter() ? ConfigureReceiveFilter(*graph.RxFilter(), filters, m_echoReference)
                                  : CAudioGraph::kResultFail;
  if (rx != 0) {
    TraceError(kCode, "***ERROR*** Failed to configure Audio Receive filter (0x%0x)", static_cast<unsigned>(rx));
    return failed(rx);
  }
  (void)graph.SetAudioInputLevel(static_cast<int>(m_profile.GetAudioInputLevel(m_audioSelection)));
  (void)graph.SetAudioOutputVolumeRange(kVolumeScaleFirst, kVolumeScaleSecond);
  // Set before StartCapture, so that capture begins with streaming already on or off as asked, and
  // a closed microphone does not open for a moment.
  if (startStreaming) graph.EnableAudioCaptureGraphStreaming();
  else graph.DisableAudioCaptureGraphStreaming();
  (void)graph.StartCapture();
  if (dimEnable) (void)graph.SetSpeakerDimEnable(true);
  // Without an output device for the headset the speaker is connected even if the caller did not
  // ask for it, so that playback has somewhere to go.
  if (connectSpeaker || !graph.IsOutputDeviceFound()) (void)graph.ConnectSpeaker();
  if (runPlayback) (void)graph.RunPlayback();
  m_audioStarted = true;
  m_failedRestart.reset();
  // Publishing is the last step: from here on the connection thread may read the counters of a
  // graph that is fully configured and started.
  std::lock_guard lock(m_audioMutex);
  m_publishedGraph = m_graph.get();
  return 0;
}

// Collects what both filters need from the profile, the configuration tables and the link. It
// reads m_audioSelection, so it must run after ChooseAudioSelection; codec and dim step also
// depend on the server's version, so the link must know it by now.
FilterConfiguration CPanelSession::MakeFilterConfiguration() {
  FilterConfiguration c;
  c.logName = GetLoginName();
  c.inputDeviceName = m_profile.GetAudioInputDevice(m_audioSelection);
  c.outputDeviceName = OutputDeviceName(kHeadsetSelection);
  c.socket = &AudioSocket();
  (void)m_tables.GetAudioSettingsRecord(GetClientIndex(), c.audio);
  tagClientOptions options{};
  (void)m_tables.GetClientOptionsRecord(GetClientIndex(), options);
  c.voiceActivityMs = VoiceActivityMs(options.panel.voiceActivityDetectionTimeMs);
  c.codec = CodecForServer(m_link.GetServerVersion(), c.audio);
  c.dimStep = DimStepForServer(m_link.GetServerVersion(), c.audio);
  c.inputLevel = static_cast<int>(m_profile.GetAudioInputLevel(m_audioSelection));
  c.clientId = static_cast<std::uint16_t>(GetClientIndex());
  return c;
}

void CPanelSession::StopAudio() {
  if (!m_audioStarted) {
    TraceWarning(kCode, "{%s}: WARNING: Attempt to stop Audio Capture and Playback but it is already stopped.",
                 TraceName());
    return;
  }
  {
    // Taking the mutex waits for a counter read in progress; a later read finds null and leaves
    // its figures untouched. Only then may the graph be torn down.
    std::lock_guard lock(m_audioMutex);
    m_publishedGraph = nullptr;
  }
  DiscardGraph();
  m_audioStarted = false;
}

void CPanelSession::DiscardGraph() {
  // Moving the pointer out empties m_graph first, so anything that asks for the graph during
  // teardown gets null instead of one being destroyed. Both directions are stopped before either
  // is destroyed.
  std::unique_ptr<CAudioGraph> graph = std::move(m_graph);
  if (graph) {
    (void)graph->StopPlayback();
    (void)graph->StopCapture();
    graph->DestroyAudioPlaybackGraph();
    graph->DestroyAudioCaptureGraph();
  }
  // This plain pointer leads into the graph's transmit filter, so it must not outlive the graph,
  // which is deleted when this function returns.
  m_echoReference = nullptr;
}

void CPanelSession::RestartAudio() {
  AudioRestartState state;  // never started: streaming, no speaker, no dimming
  // The state has to be read before StopAudio, which deletes the graph. The volume counts only if
  // it could be read; otherwise the new graph keeps its own.
  if (m_graph) {
    state.streaming = m_graph->IsCaptureStreamingEnabled();
    state.speaker = m_graph->IsSpeakerConnected();
    state.dim = m_graph->GetSpeakerDimEnable();
    state.haveVolume = m_graph->GetAudioOutputVolume(state.volume) == 0;
    StopAudio();
  } else if (m_failedRestart) {
    // A copy is needed: a successful StartAudio resets m_failedRestart, yet the volume is put back
    // after that. After two failures in a row the third try still has the state of the graph that
    // last ran.
    state = *m_failedRestart;
  }
  if (StartAudio(state.streaming, true, state.speaker, state.dim) != 0) {
    m_failedRestart = state;  // with the volume the failed start did not know
    return;
  }
  // The volume was read on the receive filter's own scale, which StartAudio
  // set again: putting it back keeps the level.
  if (state.haveVolume) (void)m_graph->SetAudioOutputVolume(state.volume);
}

std::string CPanelSession::MissingSoundCard() {
  const std::string microphone = m_profile.GetAudioInputDevice(m_audioSelection);
  const std::vector<std::string> speakers{OutputDeviceName(kHeadsetSelection), OutputDeviceName(kSpeakerphoneSelection)};
  // A profile whose first window was skipped ("/ip_address") chose nothing.
  std::string unchosen = NoSoundCardChosen(m_devices, microphone, speakers);
  // The orun:: is required, since this member function hides the free function of the same name. A
  // card that was never chosen is reported ahead of one that is missing.
  return unchosen.empty() ? orun::MissingSoundCard(m_devices, microphone, speakers) : unchosen;
}

int CPanelSession::ConnectSpeaker() {
  m_speakerChanged = true;
  return m_graph ? m_graph->ConnectSpeaker() : CAudioGraph::kResultFail;
}

int CPanelSession::DisconnectSpeaker() {
  m_speakerChanged = true;
  return m_graph ? m_graph->DisconnectSpeaker() : CAudioGraph::kResultFail;
}

void CPanelSession::ReportTalkState() {
  CAudioTxFilter* tx = m_graph ? m_graph->TxFilter() : nullptr;
  if (tx == nullptr) return;
  std::uint8_t state = 0;
  // Only a change is reported, so repeated calls in one state queue nothing.
  if (tx->GetVoiceActivityState(state) != 0 || state == m_lastVoiceState) return;
  tagClientOptions options{};
  (void)m_tables.GetClientOptionsRecord(GetClientIndex(), options);
  const std::uint16_t vadMs = options.panel.voiceActivityDetectionTimeMs;
  if (vadMs != 0) (void)QueueRequest(MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE, 0, &state, sizeof state);
  // Noted even when detection is off, so that switching it on later does not report an old change;
  // the next real one is sent.
  m_lastVoiceState = state;
}

void CPanelSession::GetAudioCounters(StatusReportPayload& report) {
  // The lock is held for the whole read, not just the pointer check, because StopAudio needs the
  // same mutex before it destroys the graph.
  std::lock_guard lock(m_audioMutex);
  if (m_publishedGraph != nullptr) FillStatusReportCounters(*m_publishedGraph, report);
}

void CPanelSession::ReadAudioCounters(PanelStatistics& figures) const {
  std::lock_guard lock(m_audioMutex);
  if (m_publishedGraph != nullptr) ReadStatisticsCounters(*m_publishedGraph, figures);
}

// --- Requests ---------------------------------------------------------------------------

std::vector<std::uint8_t> CPanelSession::GetPartyLineBuffer() const {
  std::lock_guard lock(m_mutex);
  return m_partyLine;
}

// --- Window and dialogs ------------------------------------------------------------------

void CPanelSession::SetMainWindow(IPanelWindow* window) {
  SetNotificationSink(window);
  std::lock_guard lock(m_mutex);
  // OnLabelListComplete posts to the window while holding the same mutex, so once this call
  // returns the previous window gets no more label reloads and may go away as far as m_window is
  // concerned.
  m_window = window;
}

void CPanelSession::ToggleStatisticsDialog() { m_statistics.Toggle(m_dialogs, GetLabelText()); }

void CPanelSession::RefreshStatisticsDialog() {
  IStatisticsDialog* dialog = m_statistics.Shown();
  if (dialog == nullptr) return;
  // With no audio running the audio figures keep their defaults, while the server's packet counts
  // are still filled in from the last status response.
  PanelStatistics figures;
  ReadAudioCounters(figures);
  GetStatusResponse(figures.serverPacketsReceived, figures.serverPacketsLost);
  dialog->Refresh(figures);
}

void CPanelSession::ShowSelectorAssignmentDialog() {
  if (m_assignment) {
    m_assignment->Show();
    return;
  }
  // While the dialog is being made m_assignment is still null, so this flag is what stops a nested
  // call from making a second one.
  if (m_assignmentOpening || m_dialogs == nullptr) return;
  m_assignmentOpening = true;
  m_assignment = m_dialogs->MakeSelectorAssignmentDialog();
  if (m_assignment) {
    m_assignment->Show();
    m_assignment->Open();
  }
  m_assignmentOpening = false;
  // A close asked for during Show or Open was only noted, since carrying it out there would have
  // deleted the dialog inside its own call. It is done now that those calls have returned.
  if (m_closeDeferred) {
    m_closeDeferred = false;
    CloseSelectorAssignmentDialog();
  }
}

void CPanelSession::ReloadSelectorAssignmentLabels() {
  if (!m_assignment || m_labelListLoading) return;
  m_labelListLoading = true;
  m_assignment->LoadLabelList();
  m_labelListLoading = false;
  // When the load ran inside Open, the opening flag is still set and the close is left to
  // ShowSelectorAssignmentDialog, which finishes last.
  if (m_closeDeferred && !m_assignmentOpening) {
    m_closeDeferred = false;
    CloseSelectorAssignmentDialog();
  }
}

void CPanelSession::CloseSelectorAssignmentDialog() {
  if (m_labelListLoading || m_assignmentOpening) {
    // The window's loading may let the close through before it has ended.
    m_closeDeferred = true;
    return;
  }
  if (!m_assignment) return;
  (void)m_profile.SetWindowPosition("ClientSelectorAssignment", m_assignment->GetPosition());
  // The position is saved above while the dialog still exists, and its lists are emptied before it
  // is deleted.
  m_assignment->EmptyLists();
  m_assignment.reset();
}

// --- ILoginSession -------------------------------------------------------------------------

void CPanelSession::SetBitSet(SessionBitSet set, const std::uint8_t* bytes, std::size_t count) {
  m_bitSets.Assign(ToPanelSet(set), bytes, count);
}

void CPanelSession::ClearBitSet(SessionBitSet set) { m_bitSets.Clear(ToPanelSet(set)); }

void CPanelSession::SetBit(SessionBitSet set, int bit) { m_bitSets.SetBit(ToPanelSet(set), bit); }

void CPanelSession::SetPartyLineBuffer(const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(m_mutex);
  // A null pointer counts as zero bytes and empties the buffer. Longer input is cut: 12,000 bytes
  // keep the first 10,000.
  const std::size_t kept = bytes == nullptr ? 0 : std::min(count, kPartyLineBufferBytes);
  m_partyLine.assign(bytes, bytes + kept);
}

void CPanelSession::NotifyMainWindow(PanelNotification id, std::int32_t value) { Notify(static_cast<int>(id), value); }

void CPanelSession::OnLabelListComplete() {
  std::lock_guard lock(m_mutex);
  // Runs on the connection thread, so it only posts; the user-interface thread then calls
  // ReloadSelectorAssignmentLabels.
  if (m_window != nullptr) m_window->PostLabelListReload();
}

}  // namespace orun
