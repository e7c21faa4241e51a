/*
 * Runs one device's session and ties its audio path to the login. Login steps pass through
 * AfterLoginStep, which starts the audio once the session is logged in and logs out again when
 * that fails. StartAudio publishes the line and the graph for the connection thread, and StopAudio
 * withdraws both before the path is torn down. The periodic checks compare the session with its
 * link, line and audio host, and change the status text or log out. A login stopped by an absent
 * host is remembered in m_waitingForHost until a check finds the host again.
 */
#include "portlink/CClient.h"

#include <algorithm>
#include <utility>

#include "audio/CAudioGraph.h"
#include "audio/CAudioTxFilter.h"
#include "client/CClientConfigurationData.h"
#include "client/StatusReportCounters.h"
#include "common/log/Trace.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "portlink/DeviceMessages.h"
#include "portlink/IDeviceAudioPath.h"
#include "portlink/ITelephoneLine.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);

std::string AudioFailedText(const std::string& failure) {
  return failure.empty() ? std::string(CClient::kAudioFailedText) : std::string(CClient::kAudioFailedText) + ": " + failure;
}

}  // namespace

// DeviceLinkParts is the first base, so link and profile are built before CSessionCore is handed
// them and are destroyed after it.
CClient::CClient(CClientConfigurationData& tables, IDeviceAudioPath& audio, int device,
                 std::vector<std::string> commandLine)
    : DeviceLinkParts(tables, device, std::move(commandLine)),
      CSessionCore(DeviceLinkParts::link, DeviceLinkParts::profile),
      m_tables(tables),
      m_audio(audio),
      m_automaticLogin(CDeviceRegistry(device).GetAutomaticLogin()) {
  SetSessionNumber(static_cast<std::uint32_t>(device));
  SetRowRefresh();
}

CClient::~CClient() {
  // Resets the window directly, since CloseConfiguration would also restart the audio of a device
  // that is going away.
  m_configuration.reset();
  CloseStatistics();
  if (m_audio.IsStarted()) StopAudio();
  DeviceLinkParts::link.Disconnect();  // before the members its thread reaches
}

// --- Login and audio ---------------------------------------------------------------------

LoginProgress CClient::ConnectAndLogin() {
  CDeviceRegistry key(GetDeviceNumber());
  if (const std::string name = key.GetStoredUserName(); name.size() > CDeviceRegistry::kMaxLoginChars) {
    // The login would fail at Crossbar with a cut name: the user edits it.
    m_waitingForHost = false;
    SetFailed(CDeviceRegistry::kLongUserNameText);
    return LoginProgress::Failed;
  }
  // Without its audio host the device stays away from Crossbar: a login
  // would only end again at the audio start.
  if (const std::string problem = m_audio.AudioHostProblem(); !problem.empty()) {
    WaitForHost(problem);
    return LoginProgress::Failed;
  }
  m_waitingForHost = false;
  return AfterLoginStep(Login(key.GetUserName(), key.GetPassword()));
}

void CClient::WaitForHost(const std::string& problem) {
  const std::string text = "ERROR: " + problem;
  // CheckAudioHost comes here again on each check while the host is away; the warning is traced
  // when the wait begins or its text changes, not each time.
  if (!m_waitingForHost || GetErrorText() != text) TraceWarning(kCode, "Device %03d: %s", GetDeviceNumber(), text.c_str());
  m_waitingForHost = true;
  SetFailed(text);
}

bool CClient::CheckAudioHost() {
  const std::string before = GetErrorText();
  if (GetState() == SessionState::LoggedIn) {
    const std::string problem = m_audio.AudioHostProblem();
    // A path that can resume with its host keeps the login and is just marked lost; for any other,
    // the session is logged out and waits.
    if (!problem.empty() && !m_audio.ResumesWithHost()) {
      // Its audio died with the host: away from Crossbar until the host answers again.
      Logout();
      WaitForHost(problem);
    } else if (!problem.empty()) {
      if (!m_audioLost) TraceWarning(kCode, "{%s}: ERROR: %s", TraceName(), problem.c_str());
      m_audioLost = true;
      SetErrorText("ERROR: " + problem);
    } else if (std::exchange(m_audioLost, false)) {
      // The exchange has already cleared the flag, so one return of the host is traced and shown
      // once.
      TracePrint("{%s}: the audio host is back", TraceName());
      SetErrorText(kConnectedText);
    }
  } else if (m_waitingForHost &&
             (GetState() == SessionState::Failed || GetState() == SessionState::Idle)) {
    const std::string problem = m_audio.AudioHostProblem();
    if (problem.empty()) {
      // Back: the login the host's absence stopped is made now.
      m_waitingForHost = false;
      // The flag is cleared before this request, so the next check does not ask for the same login
      // again.
      RequestReconnect();
      SetErrorText(kPendingText);
    } else {
      WaitForHost(problem);
    }
  }
  return GetErrorText() != before;
}

LoginProgress CClient::ContinueLogin() { return AfterLoginStep(CSessionCore::ContinueLogin()); }

LoginProgress CClient::UpdateDialogEnded(UpdateDialogResult result) {
  return AfterLoginStep(CSessionCore::UpdateDialogEnded(result));
}

// Passes progress through unchanged unless the session is logged in and its audio is not yet
// running, so a further step after a successful start does not start the path twice.
LoginProgress CClient::AfterLoginStep(LoginProgress progress) {
  if (progress != LoginProgress::LoggedIn || m_audio.IsStarted()) return progress;
  if (StartAudio() != 0) {
    // Copied before the logout, so the text shown does not depend on what logging out does to the
    // path.
    const std::string failure = m_audio.StartFailure();
    Logout();
    // A host gone meanwhile is waited for; any other cause is shown as it is.
    if (const std::string problem = m_audio.AudioHostProblem(); !problem.empty()) {
      WaitForHost(problem);
    } else {
      SetErrorText(AudioFailedText(failure));
    }
    TraceError(kCode, "{%s}: %s", TraceName(), GetErrorText().c_str());
    return LoginProgress::Failed;
  }
  m_audioLost = false;
  SetErrorText(kConnectedText);
  EnableStatisticsReports();
  return progress;
}

int CClient::StartAudio() {
  const int result = m_audio.Start(*this);
  if (result != 0) return result;
  // The supervisor starts afresh with each path, so that no call state of an earlier line is
  // carried over to this one.
  m_supervisor.Reset();
  // Published after Start has succeeded; the release pairs with the acquire loads in the line
  // commands, which then see a line that is fully set up.
  m_line.store(m_audio.Line(), std::memory_order_release);
  std::lock_guard lock(m_audioMutex);
  m_publishedGraph = m_audio.Graph();
  return 0;
}

void CClient::StopAudio() {
  {
    // Taking the lock waits for a reader that is still filling its counters, and later readers
    // find null; m_audio.Stop may then destroy the graph.
    std::lock_guard lock(m_audioMutex);
    m_publishedGraph = nullptr;
  }
  m_line.store(nullptr, std::memory_order_release);
  m_audio.Stop();
}

void CClient::RestartAudio() {
  // Logged in with the path stopped: a restart failed (settings the path
  // cannot run on), and the next settings start it again.
  const bool wasStarted = m_audio.IsStarted();
  if (!wasStarted && GetState() != SessionState::LoggedIn) return;
  if (wasStarted) StopAudio();
  if (StartAudio() != 0) {
    // Still logged in, silent: the row says why.
    SetErrorText(AudioFailedText(m_audio.StartFailure()));
    TraceError(kCode, "{%s}: %s", TraceName(), GetErrorText().c_str());
  } else if (!wasStarted) {
    // The row still showed why the earlier restart failed; a path that was running before has no
    // such text to replace.
    SetErrorText(kConnectedText);
  }
}

void CClient::OnLogout() {
  CloseStatistics();
  StopAudio();
}

bool CClient::StartLink(const std::string& name, const std::string& password) {
  return DeviceLinkParts::link.Start(name, password, *this);
}

// Reads the path without the lock, which suits the thread that starts and stops audio; the
// connection thread's reports go through m_publishedGraph instead.
CAudioGraph* CClient::AudioGraph() { return m_audio.IsStarted() ? m_audio.Graph() : nullptr; }

void CClient::GetAudioCounters(StatusReportPayload& report) {
  std::lock_guard lock(m_audioMutex);
  if (m_publishedGraph != nullptr) FillStatusReportCounters(*m_publishedGraph, report);
}

// --- The 100 ms checks -------------------------------------------------------------------

bool CClient::CheckLinkAndLine() {
  if (GetState() != SessionState::LoggedIn) return false;
  if (!DeviceLinkParts::link.IsConnected()) {
    CheckConnection();  // logs out: state 2 with 2 retries
    SetErrorText(kDisconnectedText);
    return false;
  }
  ITelephoneLine* line = m_line.load(std::memory_order_acquire);
  // A device without a telephone line has nothing more to check, and its link is up.
  if (line == nullptr) return true;
  const CLineSupervisor::Change change =
      m_supervisor.Check(*line, SessionQueue(), static_cast<std::uint16_t>(GetClientIndex()));
  if (change.connected || change.ended) {
    tagAudioSettings settings{};
    (void)m_tables.GetAudioSettingsRecord(GetClientIndex(), settings);
    // The time is sent on as one byte, so it is capped at 255: a setting of 300 ms gives 255,
    // where a bare cast would give 44. The end of a call sets it to 0.
    const int ms = change.connected ? std::min<int>(settings.silenceSuppressionTimeMs, 0xFF) : 0;
    SetSilenceSuppressionTime(static_cast<std::uint8_t>(ms));
  }
  return true;
}

void CClient::ReportVoiceActivity() {
  CAudioGraph* graph = AudioGraph();
  CAudioTxFilter* tx = graph ? graph->TxFilter() : nullptr;
  std::uint8_t state = 0;
  if (tx == nullptr || tx->GetVoiceActivityState(state) != 0 || state == m_lastVoiceState) return;
  tagClientOptions options{};
  (void)m_tables.GetClientOptionsRecord(GetClientIndex(), options);
  if (options.panel.voiceActivityDetectionTimeMs != 0) (void)QueueVoiceActivity(SessionQueue(), state);
  // Kept even when detection is off, so turning it on later reports the next change and not one
  // that happened before.
  m_lastVoiceState = state;
}

// --- Windows ------------------------------------------------------------------------------

void CClient::UpdateStatistics() {
  IStatisticsDialog* dialog = m_statistics.Shown();
  if (dialog == nullptr) return;
  PanelStatistics figures;
  {
    // The lock covers the reading of the counters and is released before the window is refreshed,
    // so drawing does not hold up the connection thread.
    std::lock_guard lock(m_audioMutex);
    if (m_publishedGraph != nullptr) ReadStatisticsCounters(*m_publishedGraph, figures);
  }
  GetStatusResponse(figures.serverPacketsReceived, figures.serverPacketsLost);
  dialog->Refresh(figures);
}

void CClient::ShowConfiguration() {
  if (m_configuration) {
    CloseConfiguration();
    return;
  }
  if (m_configurationDialogs == nullptr) return;
  m_configuration = m_configurationDialogs->MakeConfigurationDialog(GetDeviceNumber());
  if (m_configuration) m_configuration->Show();
}

void CClient::CloseConfiguration() {
  m_configuration.reset();
  // Leaves a device alone that is neither running audio nor logged in, so editing an idle device
  // starts nothing.
  RestartAudio();
  SetRowRefresh();
}

// --- IDeviceSession ----------------------------------------------------------------------

void CClient::OnCallNotificationOn(int labelId) {
  // A device cannot tell its own label: Portlink receives no label list.
  if (!m_requesters.Add(labelId)) return;
  // Reached for the first requester alone: with labels 10001 and 10002 both asking, the line is
  // answered once, and it is hung up when the second of them has let go.
  SetRowRefresh();
  ITelephoneLine* line = m_line.load(std::memory_order_acquire);
  if (line != nullptr && !line->IsAnsweredByItself()) (void)line->Answer();
}

void CClient::OnCallNotificationOff(int labelId) {
  if (!m_requesters.Remove(labelId)) return;
  SetRowRefresh();
  ITelephoneLine* line = m_line.load(std::memory_order_acquire);
  if (line != nullptr && !line->IsAnsweredByItself()) line->HangUp();
}

void CClient::HangUp() {
  // Loaded once into a local, so the null test and the call use the same pointer even if StopAudio
  // clears m_line in between.
  if (ITelephoneLine* line = m_line.load(std::memory_order_acquire)) line->HangUp();
}

void CClient::Dial(const std::string& digits) {
  if (ITelephoneLine* line = m_line.load(std::memory_order_acquire)) line->Dial(digits.c_str());
}

}  // namespace orun
