/*
 * Answers the audio keys' questions from the panel session and passes their switches on to it,
 * keeping no state but the session reference. The output and speaker questions go through the
 * session's audio graph, which can be absent; the answer is then false.
 */
#include "deskset/CPanelSessionAudioKeys.h"

#include "audio/CAudioGraph.h"
#include "client/CPanelSession.h"

namespace orun {

bool CPanelSessionAudioKeys::BothCaptureDevicesFound() const { return m_session.BothCaptureDevicesFound(); }

// Two-way view of the selection: whatever is not the speakerphone value counts as not selected.
bool CPanelSessionAudioKeys::IsSpeakerphoneSelected() const {
  return m_session.GetAudioHardwareSelection() == CPanelSession::kSpeakerphoneSelection;
}

void CPanelSessionAudioKeys::SelectSpeakerphone(bool speakerphone) {
  m_session.SetAudioHardwareSelection(speakerphone ? CPanelSession::kSpeakerphoneSelection
                                                   : CPanelSession::kHeadsetSelection);
}

// The graph is fetched on each call and not kept, so no old pointer is left here if the session
// replaces it.
bool CPanelSessionAudioKeys::IsOutputUsable() const {
  const CAudioGraph* graph = m_session.AudioGraph();
  return graph != nullptr && graph->IsOutputDeviceFound();
}

bool CPanelSessionAudioKeys::IsSpeakerConnected() const {
  const CAudioGraph* graph = m_session.AudioGraph();
  return graph != nullptr && graph->IsSpeakerConnected();
}

// The results of connecting and disconnecting are dropped; a caller that needs the outcome asks
// IsSpeakerConnected() afterwards.
void CPanelSessionAudioKeys::ConnectSpeaker() { (void)m_session.ConnectSpeaker(); }
void CPanelSessionAudioKeys::DisconnectSpeaker() { (void)m_session.DisconnectSpeaker(); }
void CPanelSessionAudioKeys::RestartAudio() { m_session.RestartAudio(); }

}  // namespace orun
