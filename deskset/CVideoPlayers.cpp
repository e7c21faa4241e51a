/*
 * Runs one delayed start and one player per slot, the pipelines sharing a single instance that
 * carries the transport. A start reads the settings at once and parks address and transport in the
 * slot; the slot's timer then builds window and pipeline and plays. When a stream ends, its reason
 * is kept in the slot, and the later stop turns that reason, or a stall, into the closing message
 * before emptying the slot. The callbacks hold a slot number and look the slot up afresh when they
 * run.
 */
#include "deskset/CVideoPlayers.h"

#include "common/log/Trace.h"
#include "deskset/VideoEndText.h"

namespace orun {

CVideoPlayers::CVideoPlayers(IVideoPipelineFactory& pipelines, IVideoWindowFactory& windows, IUiTimerFactory& timers,
                             SettingsReader readSettings)
    : m_pipelines(pipelines),
      m_windows(windows),
      m_timers(timers),
      m_readSettings(std::move(readSettings)),
      m_slots(kSlots) {
  m_loaded = m_pipelines.Load();
  if (!m_loaded) TracePrint("Video streams are not available: the video library or one of its elements is missing");
}

CVideoPlayers::~CVideoPlayers() { ReleaseAllVideo(); }

// The transport takes the method and the HTTP port; the RTSP port goes no further than the trace
// here.
VideoTransport CVideoPlayers::TraceTransport(const VideoStreamSettings& settings) {
  VideoTransport transport;
  transport.method = StreamingMethodFromOption(settings.streamingMethod);
  transport.httpPort = settings.httpPort;
  switch (transport.method) {
    case VideoStreamingMethod::RtpOverUdp:
      TracePrint("Start Video Streaming .... Streaming Method: RTSP with RTP Over UDP");
      break;
    case VideoStreamingMethod::RtpOverHttp:
      TracePrint("Start Video Streaming .... Streaming Method: RTSP and RTP Over HTTP on port %d", settings.httpPort);
      break;
    case VideoStreamingMethod::RtpOverRtsp:
      TracePrint("Start Video Streaming .... Streaming Method: RTSP with RTP Over RTSP on port %d", settings.rtspPort);
      break;
  }
  return transport;
}

void CVideoPlayers::StartVideo(int sourceClient) {
  if (!m_loaded || !IsSlot(sourceClient)) return;
  const VideoStreamSettings settings = m_readSettings();
  Slot& slot = m_slots[static_cast<std::size_t>(sourceClient)];
  slot.pendingTransport = TraceTransport(settings);
  slot.pendingUrl = VideoStreamUrl(settings, sourceClient);
  // Made once per slot and reused: the callback reads the pending address and transport when it
  // fires, so a later start just overwrites them.
  if (!slot.startTimer) slot.startTimer = m_timers.CreateTimer([this, sourceClient] { OnStartDue(sourceClient); });
  slot.startTimer->Start(kStartDelayMs);
}

void CVideoPlayers::OnStartDue(int sourceClient) {
  Slot& slot = m_slots[static_cast<std::size_t>(sourceClient)];
  // Tested before the release, so a failing instance leaves the slot's earlier player in place.
  if (!EnsureInstance(slot.pendingTransport)) return;
  // A second start without a stop replaces the player rather than leaking it.
  Release(slot);
  // Closing the window takes the same path as a stop, so the reason is still reported.
  slot.window = m_windows.CreateVideoWindow(sourceClient, [this, sourceClient] { StopVideo(sourceClient); });
  if (!slot.window) {
    TracePrint("***ERROR*** the video window of client %d could not be made", sourceClient);
    return;
  }
  std::string failedCall;
  slot.pipeline = m_instance->CreatePipeline(slot.pendingUrl, slot.window->NativeHandle(), &failedCall);
  if (!slot.pipeline) {
    TracePrint("***ERROR*** %s() failed", failedCall.c_str());
    slot.window.reset();
    return;
  }
  slot.pipeline->SetEndHandler([this, sourceClient](const VideoStreamEnd& end) { OnEnded(sourceClient, end); });
  if (!slot.pipeline->Play(&failedCall)) TracePrint("***ERROR*** %s() failed", failedCall.c_str());
}

void CVideoPlayers::OnEnded(int sourceClient, const VideoStreamEnd& end) {
  Slot& slot = m_slots[static_cast<std::size_t>(sourceClient)];
  const std::string text = VideoEndText(end);
  TracePrint("Video %d: %s", sourceClient, text.c_str());
  // StopVideo names this reason when the slot closes. The pipeline stays until then, so HasPlayer
  // remains true for an ended stream.
  slot.endText = text;
  if (slot.window) slot.window->ShowMessage(text);
}

// An existing instance is kept whatever transport is asked for. A failed creation leaves
// m_instance empty, so the next start tries again.
bool CVideoPlayers::EnsureInstance(const VideoTransport& transport) {
  if (m_instance) return true;
  std::string failedCall;
  m_instance = m_pipelines.CreateInstance(transport, &failedCall);
  if (!m_instance) TracePrint("***ERROR*** %s() failed", failedCall.c_str());
  return m_instance != nullptr;
}

void CVideoPlayers::StopVideo(int sourceClient) {
  if (!IsSlot(sourceClient)) return;
  Slot& slot = m_slots[static_cast<std::size_t>(sourceClient)];
  if (slot.startTimer) slot.startTimer->Stop();
  std::string why = slot.endText;
  // A recorded end wins over a stall. 1999 ms without a picture says nothing; 2000 ms and 2700 ms
  // both give "2 s", as the division drops the rest.
  if (why.empty() && slot.pipeline && slot.pipeline->MsWithoutPicture() >= kStalledMs) {
    why = "this camera's video stopped: no picture for " + std::to_string(slot.pipeline->MsWithoutPicture() / 1000) +
          " s";
  }
  if (slot.pipeline && !why.empty()) {
    const std::string text = "Video " + std::to_string(sourceClient) + " closed: " + why;
    TracePrint("%s", text.c_str());
    if (m_say) m_say(text);
  }
  Release(slot);
}

void CVideoPlayers::Release(Slot& slot) {
  // The sink draws in the window: the pipeline goes first.
  if (slot.pipeline) slot.pipeline->Stop();
  slot.pipeline.reset();
  slot.endText.clear();
  slot.window.reset();
}

// Closes without the status message StopVideo would give. The instance goes last, after the
// pipelines made from it, and the next start creates another with its own transport.
void CVideoPlayers::ReleaseAllVideo() {
  for (Slot& slot : m_slots) {
    if (slot.startTimer) slot.startTimer->Stop();
    Release(slot);
  }
  m_instance.reset();
}

bool CVideoPlayers::HasPlayer(int sourceClient) const {
  return IsSlot(sourceClient) && m_slots[static_cast<std::size_t>(sourceClient)].pipeline != nullptr;
}

bool CVideoPlayers::IsStartPending(int sourceClient) const {
  if (!IsSlot(sourceClient)) return false;
  const Slot& slot = m_slots[static_cast<std::size_t>(sourceClient)];
  return slot.startTimer && slot.startTimer->IsRunning();
}

}  // namespace orun
