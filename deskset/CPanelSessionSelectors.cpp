/*
 * Passes the selector keys' and edit modes' requests to the panel session, and the capture and
 * speaker-dim switches to the session's audio graph. The graph is looked up on each call and can
 * be absent: questions then answer false and switches do nothing.
 */
#include "deskset/CPanelSessionSelectors.h"

#include "audio/CAudioGraph.h"
#include "client/CPanelSession.h"

namespace orun {

bool CPanelSessionSelectors::QueueRequest(MessageId id, std::uint16_t parameter, const void* payload,
                                          std::uint32_t length) {
  return m_session.QueueRequest(id, parameter, payload, length);
}

CPanelBitSets& CPanelSessionSelectors::BitSets() { return m_session.BitSets(); }
int CPanelSessionSelectors::GetClientIndex() const { return m_session.GetClientIndex(); }
std::uint32_t CPanelSessionSelectors::GetServerVersion() const { return m_session.GetServerVersion(); }
std::string CPanelSessionSelectors::GetOwnLabelText() const { return m_session.GetLabelText(); }

std::vector<std::uint8_t> CPanelSessionSelectors::GetPartyLineBuffer() const { return m_session.GetPartyLineBuffer(); }

// The session's open state is read after the show call, so the result says whether the dialog is
// really open and not merely that it was asked for.
bool CPanelSessionSelectors::ShowSelectorAssignmentDialog() {
  m_session.ShowSelectorAssignmentDialog();
  return m_session.IsSelectorAssignmentDialogOpen();
}

void CPanelSessionSelectors::CloseSelectorAssignmentDialog() { m_session.CloseSelectorAssignmentDialog(); }

// Only the notification and a 0 go out; the assignments themselves do not travel with it.
void CPanelSessionSelectors::PostNewSelectorAssignments() {
  m_session.NotifyMainWindow(PanelNotification::SelectorAssignments, 0);
}

bool CPanelSessionSelectors::HasAudioGraph() const { return m_session.AudioGraph() != nullptr; }

// Stricter than HasAudioGraph(): the graph must exist and its capture part must be built.
// Streaming is a third, separate state.
bool CPanelSessionSelectors::HasCapturePath() const {
  const CAudioGraph* graph = m_session.AudioGraph();
  return graph != nullptr && graph->IsCaptureGraphBuilt();
}

bool CPanelSessionSelectors::IsCaptureStreaming() const {
  const CAudioGraph* graph = m_session.AudioGraph();
  return graph != nullptr && graph->IsCaptureStreamingEnabled();
}

// Without a graph the request is lost, not remembered for a later one; IsCaptureStreaming() tells
// whether it took effect.
void CPanelSessionSelectors::EnableCaptureStreaming() {
  if (CAudioGraph* graph = m_session.AudioGraph()) graph->EnableAudioCaptureGraphStreaming();
}

void CPanelSessionSelectors::DisableCaptureStreaming() {
  if (CAudioGraph* graph = m_session.AudioGraph()) graph->DisableAudioCaptureGraphStreaming();
}

void CPanelSessionSelectors::SetSpeakerDimEnable(bool enable) {
  if (CAudioGraph* graph = m_session.AudioGraph()) (void)graph->SetSpeakerDimEnable(enable);
}

}  // namespace orun
