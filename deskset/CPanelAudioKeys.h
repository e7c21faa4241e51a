#pragma once
// The main panel window's audio keys:
//   microphone (3)         shown with a capture path, otherwise disabled;
//   microphone select (12) shown when both capture devices were found, face
//                          1008 for the headset and 1009 for the speakerphone;
//                          32893 switches device and speaker, then restarts audio;
//   speaker (4)            shown while the output device is usable, face 1006
//                          connected and 1007 not; 32881 and "M" toggle it.
//
// Threads: the user-interface thread only.
#include "deskset/IAudioKeys.h"

namespace orun {

class CPanelKeyView;
class IAudioKeySession;
class IPanelAudioSwitch;

class CPanelAudioKeys final : public IAudioKeys {
 public:
  // Everything outlives this object.
  CPanelAudioKeys(CPanelKeyView& keys, IPanelAudioSwitch& graph, IAudioKeySession& session);

  void RefreshAudioKeys() override;
  void ToggleSpeaker() override;
  void ToggleMicrophoneSelect() override;

 private:
  void RefreshMicrophoneKey();
  void RefreshMicrophoneSelectKey();
  void RefreshSpeakerKey();

  CPanelKeyView& m_keys;
  IPanelAudioSwitch& m_graph;
  IAudioKeySession& m_session;
};

}  // namespace orun
