/*
 * Works out the state of three panel keys from the audio graph and the session, and switches
 * devices when the speaker or the select key is used. No audio state is cached here: each refresh
 * asks again, and a toggle refreshes after changing the session, so the faces show what it reports
 * and not what was requested.
 */
#include "deskset/CPanelAudioKeys.h"

#include "deskset/CPanelKeyView.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/IAudioKeySession.h"
#include "deskset/IPanelAudioSwitch.h"

namespace orun {
namespace {

using namespace panel;

constexpr int kMicrophoneKey = 3;
constexpr int kSpeakerKey = 4;
constexpr int kMicrophoneSelectKey = 12;

}  // namespace

CPanelAudioKeys::CPanelAudioKeys(CPanelKeyView& keys, IPanelAudioSwitch& graph, IAudioKeySession& session)
    : m_keys(keys), m_graph(graph), m_session(session) {}

void CPanelAudioKeys::RefreshAudioKeys() {
  RefreshMicrophoneKey();
  RefreshMicrophoneSelectKey();
  RefreshSpeakerKey();
}

void CPanelAudioKeys::RefreshMicrophoneKey() {
  // The face (on or off) is the key road's; only the key's use changes here.
  const bool usable = m_graph.HasAudioGraph() && m_graph.HasCapturePath();
  // Pair index 0 counts as the on face and any other index as off.
  const int face = m_keys.Key(kMicrophoneKey).PairIndex() == 0 ? kFaceMicrophoneOn : kFaceMicrophoneOff;
  m_keys.SetFunctionKeyState(face, true, usable, 0);
  if (usable) m_keys.ShowKey(kMicrophoneKey);
}

void CPanelAudioKeys::RefreshMicrophoneSelectKey() {
  if (!m_session.BothCaptureDevicesFound()) {
    m_keys.HideKey(kMicrophoneSelectKey);
    return;
  }
  m_keys.ShowKey(kMicrophoneSelectKey);
  m_keys.SetFunctionKeyState(m_session.IsSpeakerphoneSelected() ? kFaceSpeakerphone : kFaceHeadset, true, true, 0);
}

void CPanelAudioKeys::RefreshSpeakerKey() {
  // Here a missing graph hides the key, whereas the microphone key is only disabled.
  if (!m_graph.HasAudioGraph() || !m_session.IsOutputUsable()) {
    m_keys.HideKey(kSpeakerKey);
    return;
  }
  m_keys.ShowKey(kSpeakerKey);
  m_keys.SetFunctionKeyState(m_session.IsSpeakerConnected() ? kFaceSpeakerConnected : kFaceSpeakerDisconnected, true,
                             true, 0);
}

void CPanelAudioKeys::ToggleSpeaker() {
  if (m_session.IsSpeakerConnected()) {
    m_session.DisconnectSpeaker();
  } else {
    m_session.ConnectSpeaker();
  }
  RefreshSpeakerKey();
}

void CPanelAudioKeys::ToggleMicrophoneSelect() {
  // A key that is not offered (one device missing) switches nothing.
  if (!m_session.BothCaptureDevicesFound()) return;
  // Read before the switch, because the speaker has to follow the new device: connected for the
  // speakerphone, disconnected for the headset.
  const bool toSpeakerphone = !m_session.IsSpeakerphoneSelected();
  m_session.SelectSpeakerphone(toSpeakerphone);
  if (toSpeakerphone) {
    m_session.ConnectSpeaker();
  } else {
    m_session.DisconnectSpeaker();
  }
  // The restart comes after device and speaker are both set, and before the refresh, which asks
  // the graph and the session for their state.
  m_session.RestartAudio();
  RefreshAudioKeys();
}

}  // namespace orun
