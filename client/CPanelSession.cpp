#include "client/CPanelSession.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/CFilterList.h"
#include "audio/EndpointEnumeration.h"
#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/IPanelLink.h"
#include "client/IPanelWindow.h"
#include "client/ServerConnectStep.h"
#include "common/base/CSoftwareVersion.h"
#include "common/log/Trace.h"
#include "common/net/MessageSend.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);
constexpr const char* kDirectSoundPrefix = "DirectSound: ";
constexpr int kSpeexCodec = 1;
constexpr int kOldServerDimStep = 2;
constexpr const char* kNotCompatibleText = "Software version is not compatible with Server!";
constexpr const char* kUnableToConnectText = "Unable to connect to Crossbar!";

bool ServerOlderThan(std::uint32_t packed, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  CSoftwareVersion version;
  version.SetPacked(packed);
  return version.IsOlderThan(a, b, c, d);
}

PanelBitSet ToPanelSet(SessionBitSet set) {
  switch (set) {
    case SessionBitSet::ClientConnectionState: return PanelBitSet::ClientConnectionState;
    case SessionBitSet::SystemConnectionState: return PanelBitSet::SystemConnectionState;
    case SessionBitSet::TalkRestore: return PanelBitSet::TalkRestore;
    case SessionBitSet::ListenRestore: return PanelBitSet::ListenRestore;
  }
  return PanelBitSet::Panel;
}

// Logs one configuration step's failure; the code is passed on.
int Step(int result, const char* text) {
  if (result != 0) TraceError(kCode, "%s", text);
  return result;
}

}  // namespace

std::string StripDirectSoundPrefix(const std::string& name) {
  const std::size_t prefix = std::strlen(kDirectSoundPrefix);
  return name.compare(0, prefix, kDirectSoundPrefix) == 0 ? name.substr(prefix) : name;
}

CPanelSession::CPanelSession(IPanelLink& link, CClientConfigurationData& tables, CProfileSettings& profile,
                             IAudioDevices& devices)
    : m_link(link), m_tables(tables), m_profile(profile), m_devices(devices) {}

CPanelSession::~CPanelSession() {
  m_statistics.reset();
  m_assignment.reset();
  if (m_audioStarted) StopAudio();
  m_link.Disconnect();
  if (m_audioSocket.IsOpen()) (void)m_audioSocket.Close();
}

// --- Login and connection ------------------------------------------------------------

void CPanelSession::Reset(std::uint32_t word) {
  m_resetWord.store(word, std::memory_order_release);
  m_bitSets.ClearLabelSets();
  m_reconnectSuspended = false;
}

LoginProgress CPanelSession::Login(const std::string& name, const std::string& password) {
  if (GetState() == PanelSessionState::LoggedIn) return Progress(LoginProgress::LoggedIn);
  m_link.Disconnect();  // what is left of a link that ended
  SetState(PanelSessionState::Connecting);
  if (!ConnectAndStart(name, password)) return FailTry();
  Progress(LoginProgress::WaitingForUpdateCheck);
  return ContinueLogin();
}

LoginProgress CPanelSession::ContinueLogin() {
  switch (m_progress) {
    case LoginProgress::WaitingForUpdateCheck:
      if (!m_link.IsCheckDone()) {
        if (m_link.IsConnected()) return m_progress;
        // No answer before the link ended: no server took the panel, which is
        // a failed try like a refused connection (not an incompatible server).
        m_link.Disconnect();
        SetErrorText(kUnableToConnectText);
        TraceError(kCode, "ERROR: %s", kUnableToConnectText);
        return FailTry();
      }
      m_retriesLeft = 0;  // a server has taken the panel
      if (m_link.IsUpdateAvailable()) return Progress(LoginProgress::UpdateOffered);
      return AfterUpdateCheck();
    case LoginProgress::WaitingForLoginResult: {
      bool succeeded = false;
      if (!m_link.WaitForLoginResult(succeeded)) return m_progress;
      if (!succeeded) return FailLogin();
      SetErrorText({});
      SetState(PanelSessionState::LoggedIn);
      return Progress(LoginProgress::LoggedIn);
    }
    default: return m_progress;
  }
}

IUpdateDownload& CPanelSession::UpdateDownload() { return m_link.UpdateDownload(); }

LoginProgress CPanelSession::UpdateDialogEnded(UpdateDialogResult result) {
  if (m_progress != LoginProgress::UpdateOffered) return m_progress;
  if (result == UpdateDialogResult::Ok) {
    m_link.Disconnect();
    return Progress(LoginProgress::Quit);
  }
  return AfterUpdateCheck();
}

LoginProgress CPanelSession::AfterUpdateCheck() {
  if (!m_link.IsCompatible()) {
    SetErrorText(kNotCompatibleText);
    return FailLogin();
  }
  Progress(LoginProgress::WaitingForLoginResult);
  return ContinueLogin();
}

LoginProgress CPanelSession::FailTry() {
  if (m_retriesLeft > 0) {
    --m_retriesLeft;
    SetState(PanelSessionState::ReconnectPending);
  } else {
    SetState(PanelSessionState::Failed);
  }
  m_retryTimer.Start(kRetryMs);
  return Progress(LoginProgress::Failed);
}

LoginProgress CPanelSession::FailLogin() {
  m_link.Disconnect();
  if (m_audioSocket.IsOpen()) (void)m_audioSocket.Close();
  SetClientIndex(-1);
  SetState(PanelSessionState::Failed);
  return Progress(LoginProgress::Failed);
}

bool CPanelSession::ConnectAndStart(const std::string& name, const std::string& password) {
  SetClientIndex(-1);
  m_loginName = name;
  std::string localText;
  std::string serverText;
  if (Connect(localText, serverText) && m_link.Start(name, password, *this)) return true;
  if (GetErrorText().empty()) SetErrorText(kUnableToConnectText);
  TraceError(kCode, "ERROR: %s", GetErrorText().c_str());
  SetState(PanelSessionState::Failed);
  return false;
}

bool CPanelSession::Connect(std::string& localText, std::string& serverText) {
  SetErrorText({});
  const ServerConnectOutcome outcome = ConnectToServerStep(
      m_profile, [this](std::uint32_t local, std::uint32_t server, std::uint16_t port, int timeoutMs) {
        return m_link.Connect(local, server, port, timeoutMs);
      });
  if (!outcome.connected) {
    SetErrorText(outcome.error);
    return false;
  }
  m_connectedToPrimary.store(outcome.primary, std::memory_order_release);
  localText = outcome.localText;
  serverText = outcome.serverText;
  return true;
}

void CPanelSession::SetFailed(const std::string& errorText) {
  SetErrorText(errorText);
  SetState(PanelSessionState::Failed);
  Progress(LoginProgress::Failed);
}

void CPanelSession::CheckConnection() {
  if (GetState() != PanelSessionState::LoggedIn || m_link.IsConnected()) return;
  Logout();
  SetState(PanelSessionState::ReconnectPending);
  m_retriesLeft = kReconnectRetries;
  m_retryTimer.Stop();  // the first try is due at once
}

void CPanelSession::Logout() {
  if (GetState() != PanelSessionState::LoggedIn) return;
  CloseStatisticsDialog();
  StopAudio();
  m_link.Disconnect();
  if (m_audioSocket.IsOpen()) (void)m_audioSocket.Close();
  SetState(PanelSessionState::Idle);
  SetClientIndex(-1);
  Progress(LoginProgress::None);
}

bool CPanelSession::IsReconnectDue() const {
  return GetState() == PanelSessionState::ReconnectPending && !m_reconnectSuspended &&
         (m_retriesLeft == 0 || m_retryTimer.IsExpired());
}

std::int64_t CPanelSession::MsUntilReconnectDue() const {
  if (GetState() != PanelSessionState::ReconnectPending || m_reconnectSuspended) return -1;
  if (IsReconnectDue()) return 0;
  return static_cast<std::int64_t>(m_retryTimer.GetPeriod()) - static_cast<std::int64_t>(m_retryTimer.GetElapsed());
}

std::string CPanelSession::GetErrorText() const {
  std::lock_guard lock(m_mutex);
  return m_errorText;
}

std::string CPanelSession::GetLabelText() const {
  std::lock_guard lock(m_mutex);
  return m_labelText;
}

std::string CPanelSession::GetListenOnlyLabelText() const {
  std::lock_guard lock(m_mutex);
  return m_listenOnlyText;
}

// --- Audio ----------------------------------------------------------------------------

std::string CPanelSession::OutputDeviceName(int selection) {
  const std::string stored = m_profile.GetAudioOutputDevice(selection);
  const std::string name = StripDirectSoundPrefix(stored);
  if (name != stored) (void)m_profile.SetAudioOutputDevice(selection, name);
  return name;
}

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

int CPanelSession::StartAudio(bool startStreaming, bool runPlayback, bool connectSpeaker, bool dimEnable) {
  const char* name = TraceName();
  if (m_audioStarted) {
    TraceWarning(kCode, "{%s}: WARNING: Attempt to start Audio Capture and Playback but it was already started ", name);
    return 0;
  }
  if (const int chosen = ChooseAudioSelection(); chosen != 0) return chosen;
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
  if (initialized != 0) return initialized;
  if (const int tx = ConfigureTransmitFilter(); tx != 0) {
    TraceError(kCode, "***ERROR*** Failed to configure Audio Transmit filter (0x%0x)", static_cast<unsigned>(tx));
    return tx;
  }
  if (const int rx = ConfigureReceiveFilter(); rx != 0) {
    TraceError(kCode, "***ERROR*** Failed to configure Audio Receive filter (0x%0x)", static_cast<unsigned>(rx));
    return rx;
  }
  (void)graph.SetAudioInputLevel(static_cast<int>(m_profile.GetAudioInputLevel(m_audioSelection)));
  (void)graph.SetAudioOutputVolumeRange(kVolumeScaleFirst, kVolumeScaleSecond);
  if (startStreaming) graph.EnableAudioCaptureGraphStreaming();
  else graph.DisableAudioCaptureGraphStreaming();
  (void)graph.StartCapture();
  if (dimEnable) (void)graph.SetSpeakerDimEnable(true);
  if (connectSpeaker || !graph.IsOutputDeviceFound()) (void)graph.ConnectSpeaker();
  if (runPlayback) (void)graph.RunPlayback();
  m_audioStarted = true;
  std::lock_guard lock(m_audioMutex);
  m_publishedGraph = m_graph.get();
  return 0;
}

int CPanelSession::ConfigureTransmitFilter() {
  CAudioTxFilter* tx = m_graph->TxFilter();
  if (tx == nullptr) return CAudioGraph::kResultFail;
  tagAudioSettings a{};
  (void)m_tables.GetAudioSettingsRecord(GetClientIndex(), a);
  tagClientOptions options{};
  (void)m_tables.GetClientOptionsRecord(GetClientIndex(), options);
  int vadMs = options.panel.voiceActivityDetectionTimeMs;
  if (vadMs == 1) vadMs = 100;
  int result = Step(tx->SetDebugInfo(false, m_loginName), "ERROR: Unable to configure Tx Debug Info");
  if (result == 0) result = tx->SetInputDeviceName(m_profile.GetAudioInputDevice(m_audioSelection));
  if (result == 0) result = Step(tx->SetSocket(&m_audioSocket), "ERROR: Unable to configure Tx Socket");
  if (result == 0)
    result = Step(tx->SetEncodedAudioFormat(1, 2, a.encodeSampleRateHz), "ERROR: Unable to configure Tx Encoded Audio Format");
  if (result == 0)
    result = Step(tx->SetAutomaticGainControl(a.agcEnable != 0, a.agcThreshold),
                  "ERROR: Unable to configure Tx Automatic Gain Control");
  if (result == 0)
    result = Step(tx->SetSilenceSuppressionTime(a.silenceSuppressionTimeMs),
                  "ERROR: Unable to configure Tx Silence Suppression Time");
  if (result == 0)
    result = Step(tx->SetVoiceActivityDetectionTime(vadMs), "ERROR: Unable to configure Tx Voice Activity Detection Time");
  if (result == 0)
    result = Step(tx->SetVariableBitRate(a.variableBitRate != 0), "ERROR: Unable to configure Tx Variable Bit Rate");
  if (result == 0)
    result = Step(tx->SetFramesPerPacket(a.framesPerPacket), "ERROR: Unable to configure Tx Frames Per Packet");
  if (result == 0)
    result = Step(tx->SetEncodingComplexity(a.encodingComplexity), "ERROR: Unable to configure Tx Encoding Complexity");
  if (result == 0)
    result = Step(tx->SetEncodingQuality(a.encodingQuality), "ERROR: Unable to configure Tx Encoding Quality");
  if (result == 0)
    result = Step(tx->SetEchoCancellation(a.echoCancellation != 0, a.echoCancellationTailLength),
                  "ERROR: Unable to configure Tx Echo Cancellation");
  if (result == 0) result = Step(tx->SetEncryption(a.encryptionMethod), "ERROR: Unable to configure Tx Encryption");
  if (result == 0) {
    CAudioCodec* channel = nullptr;
    result = Step(tx->SetAudioCodec(CodecForServer(), channel), "ERROR: Unable to configure Tx Audio Codec");
    m_echoReference = channel;
  }
  if (result == 0) result = tx->SetAudioInputLevel(static_cast<int>(m_profile.GetAudioInputLevel(m_audioSelection)));
  if (result == 0)
    result = Step(tx->SetClientId(static_cast<std::uint16_t>(GetClientIndex())), "ERROR: Unable to configure Tx Client Id");
  return result;
}

int CPanelSession::ConfigureReceiveFilter() {
  CAudioRxFilter* rx = m_graph->RxFilter();
  if (rx == nullptr) return CAudioGraph::kResultFail;
  const char* name = TraceName();
  tagAudioSettings a{};
  (void)m_tables.GetAudioSettingsRecord(GetClientIndex(), a);
  const bool oldDim = ServerOlderThan(m_link.GetServerVersion(), 2, 1, 0, 103);
  int result = rx->SetDebugInfo(false, m_loginName);
  if (result != 0) TraceError(kCode, "{%s}: ERROR: Unable to configure Rx Debug Info", name);
  if (result == 0) {
    result = rx->SetOutputDeviceName(OutputDeviceName(kHeadsetSelection));
    if (result != 0) TraceError(kCode, "{%s}: ERROR: Unable to configure Output Device Name", name);
  }
  if (result == 0)
    result = Step(rx->SetJitterBufferSize((a.flags & kJitterBufferSizeAutomatic) != 0, a.jitterBufferSizeMs),
                  "ERROR: Unable to configure Rx Jitter Buffer Size");
  if (result == 0)
    result = Step(rx->SetFramesPerPacket(a.framesPerPacket), "ERROR: Unable to configure Rx Frames Per Packets");
  if (result == 0)
    result = Step(rx->SetPacketResequencerDepth(a.packetResequencerDepth),
                  "ERROR: Unable to configure Rx Packet Resequencer Depth");
  if (result == 0) result = Step(rx->SetSocket(&m_audioSocket), "ERROR: Unable to configure Rx Socket");
  if (result == 0)
    result = Step(rx->SetEncodedAudioFormat(1, 2, a.encodeSampleRateHz), "ERROR: Unable to configure Rx Encoded Audio Format");
  if (result == 0)
    result = Step(rx->SetEchoCancellation(a.echoCancellation != 0, m_echoReference),
                  "ERROR: Unable to configure Rx Echo Cancellation");
  if (result == 0) result = Step(rx->SetEncryption(a.encryptionMethod), "ERROR: Unable to configure Rx Encryption");
  if (result == 0) result = Step(rx->SetAudioCodec(CodecForServer()), "ERROR: Unable to configure Rx Audio Codec");
  if (result == 0)
    result = Step(rx->SetSpeakerDimReductionStep(oldDim ? kOldServerDimStep : a.speakerDimReductionStep),
                  "ERROR: Unable to configure Rx Speaker Dim Reduction Step");
  return result;
}

int CPanelSession::CodecForServer() const {
  if (ServerOlderThan(m_link.GetServerVersion(), 2, 1, 0, 92)) return kSpeexCodec;
  tagAudioSettings a{};
  (void)m_tables.GetAudioSettingsRecord(GetClientIndex(), a);
  return a.codec;
}

void CPanelSession::StopAudio() {
  if (!m_audioStarted) {
    TraceWarning(kCode, "{%s}: WARNING: Attempt to stop Audio Capture and Playback but it is already stopped.",
                 TraceName());
    return;
  }
  {
    std::lock_guard lock(m_audioMutex);
    m_publishedGraph = nullptr;
  }
  std::unique_ptr<CAudioGraph> graph = std::move(m_graph);
  (void)graph->StopPlayback();
  (void)graph->StopCapture();
  graph->DestroyAudioPlaybackGraph();
  graph->DestroyAudioCaptureGraph();
  graph.reset();
  m_echoReference = nullptr;
  m_audioStarted = false;
}

void CPanelSession::RestartAudio() {
  if (!m_graph) {
    (void)StartAudio(true, true, false, false);
    return;
  }
  const bool streaming = m_graph->IsCaptureStreamingEnabled();
  const bool speaker = m_graph->IsSpeakerConnected();
  const bool dim = m_graph->GetSpeakerDimEnable();
  int volume = 0;
  const bool haveVolume = m_graph->GetAudioOutputVolume(volume) == 0;
  StopAudio();
  if (StartAudio(streaming, true, speaker, dim) != 0) return;
  // The volume was read on the receive filter's own scale, which StartAudio
  // set again: putting it back keeps the level.
  if (haveVolume) (void)m_graph->SetAudioOutputVolume(volume);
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
  if (tx->GetVoiceActivityState(state) != 0 || state == m_lastVoiceState) return;
  tagClientOptions options{};
  (void)m_tables.GetClientOptionsRecord(GetClientIndex(), options);
  const std::uint16_t vadMs = options.panel.voiceActivityDetectionTimeMs;
  if (vadMs != 0) (void)QueueRequest(MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE, 0, &state, sizeof state);
  m_lastVoiceState = state;
}

void CPanelSession::SetSilenceSuppressionTime(std::uint8_t ms) {
  CAudioTxFilter* tx = m_graph ? m_graph->TxFilter() : nullptr;
  if (tx == nullptr || tx->SetSilenceSuppressionTime(ms) != 0)
    TraceError(kCode, "{%s}: ERROR: Unable to set Silence Suppression Time", TraceName());
}

void CPanelSession::GetAudioCounters(StatusReportPayload& report) {
  PanelStatistics figures;
  ReadAudioCounters(figures);
  report.bytesReceived = figures.receiveBytesBeforeDecoding;
  report.bytesSent = figures.sendBytesAfterEncoding;
  report.packetsReceived = figures.packetsReceived;
  report.packetsLost = figures.packetsLost;
  // Only the status report reads these: taking the peak clears it.
  std::lock_guard lock(m_audioMutex);
  CAudioRxFilter* rx = m_publishedGraph ? m_publishedGraph->RxFilter() : nullptr;
  if (rx == nullptr) return;
  int peakMs = 0;
  int jitterMs = 0;
  rx->GetJitterBufferStatistics(peakMs, jitterMs);
  report.peakArrivalDeviationMs = static_cast<std::uint16_t>(std::clamp(peakMs, 0, 0xFFFF));
  report.jitterBufferMs = static_cast<std::uint16_t>(std::clamp(jitterMs, 0, 0xFFFF));
}

void CPanelSession::ReadAudioCounters(PanelStatistics& figures) const {
  std::lock_guard lock(m_audioMutex);
  if (m_publishedGraph == nullptr) return;
  if (CAudioRxFilter* rx = m_publishedGraph->RxFilter()) {
    rx->GetByteCounters(figures.receiveBytesBeforeDecoding, figures.receiveBytesAfterDecoding,
                        figures.receiveBytesAfterResampling);
    rx->GetPacketCounters(figures.packetsReceived, figures.packetsLost);
  }
  if (CAudioTxFilter* tx = m_publishedGraph->TxFilter())
    tx->GetByteCounters(figures.sendBytesBeforeResampling, figures.sendBytesAfterResampling,
                        figures.sendBytesAfterEncoding);
}

// --- Requests ---------------------------------------------------------------------------

bool CPanelSession::QueueRequest(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return QueueChecked(m_queue, id, parameter, payload, length);
}

std::vector<std::uint8_t> CPanelSession::GetPartyLineBuffer() const {
  std::lock_guard lock(m_mutex);
  return m_partyLine;
}

void CPanelSession::GetStatusResponse(std::uint32_t& packetsReceived, std::uint32_t& packetsLost) const {
  packetsReceived = m_statusReceived.load(std::memory_order_acquire);
  packetsLost = m_statusLost.load(std::memory_order_acquire);
}

// --- Window and dialogs ------------------------------------------------------------------

void CPanelSession::EnableStatisticsReports() { m_link.EnableStatisticsReports(); }

std::uint32_t CPanelSession::GetServerVersion() const { return m_link.GetServerVersion(); }

void CPanelSession::SetMainWindow(IPanelWindow* window) {
  std::lock_guard lock(m_mutex);
  m_window = window;
}

void CPanelSession::ToggleStatisticsDialog() {
  if (m_statistics) {
    CloseStatisticsDialog();
    return;
  }
  if (m_dialogs == nullptr) return;
  m_statistics = m_dialogs->MakeStatisticsDialog();
  if (!m_statistics) return;
  m_statistics->SetClientName(GetLabelText());
  m_statistics->Show();
}

void CPanelSession::RefreshStatisticsDialog() {
  if (!m_statistics) return;
  if (!m_statistics->IsShown()) {
    m_statistics.reset();
    return;
  }
  PanelStatistics figures;
  ReadAudioCounters(figures);
  GetStatusResponse(figures.serverPacketsReceived, figures.serverPacketsLost);
  m_statistics->Refresh(figures);
}

void CPanelSession::ShowSelectorAssignmentDialog() {
  if (m_assignment) {
    m_assignment->Show();
    return;
  }
  if (m_assignmentOpening || m_dialogs == nullptr) return;
  m_assignmentOpening = true;
  m_assignment = m_dialogs->MakeSelectorAssignmentDialog();
  if (m_assignment) {
    m_assignment->Show();
    m_assignment->Open();
  }
  m_assignmentOpening = false;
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
  m_assignment->EmptyLists();
  m_assignment.reset();
}

// --- ILoginSession -------------------------------------------------------------------------

void CPanelSession::SetLoginNames(const std::string& labelText, const std::string& listenOnlyText) {
  std::lock_guard lock(m_mutex);
  m_labelText = labelText;
  m_listenOnlyText = listenOnlyText;
}

void CPanelSession::SetErrorText(const std::string& text) {
  std::lock_guard lock(m_mutex);
  m_errorText = text;
}

void CPanelSession::SetStatusResponse(std::uint32_t packetsReceived, std::uint32_t packetsLost) {
  m_statusReceived.store(packetsReceived, std::memory_order_release);
  m_statusLost.store(packetsLost, std::memory_order_release);
}

void CPanelSession::SetBitSet(SessionBitSet set, const std::uint8_t* bytes, std::size_t count) {
  m_bitSets.Assign(ToPanelSet(set), bytes, count);
}

void CPanelSession::ClearBitSet(SessionBitSet set) { m_bitSets.Clear(ToPanelSet(set)); }

void CPanelSession::SetBit(SessionBitSet set, int bit) { m_bitSets.SetBit(ToPanelSet(set), bit); }

void CPanelSession::SetPartyLineBuffer(const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(m_mutex);
  const std::size_t kept = bytes == nullptr ? 0 : std::min(count, kPartyLineBufferBytes);
  m_partyLine.assign(bytes, bytes + kept);
}

void CPanelSession::NotifyMainWindow(PanelNotification id, std::int32_t value) {
  std::lock_guard lock(m_mutex);
  if (m_window != nullptr) m_window->PostCommand(static_cast<int>(id), value);
}

void CPanelSession::OnLabelListComplete() {
  std::lock_guard lock(m_mutex);
  if (m_window != nullptr) m_window->PostLabelListReload();
}

}  // namespace orun
