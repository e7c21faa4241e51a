#pragma once
// The panel session as the audio keys see it: a thin adapter the panel
// window owns beside the session.
//
// Threads: the user-interface thread only.
#include "deskset/IAudioKeySession.h"

namespace orun {

class CPanelSession;

class CPanelSessionAudioKeys final : public IAudioKeySession {
 public:
  explicit CPanelSessionAudioKeys(CPanelSession& session) : m_session(session) {}

  bool BothCaptureDevicesFound() const override;
  bool IsSpeakerphoneSelected() const override;
  void SelectSpeakerphone(bool speakerphone) override;
  bool IsOutputUsable() const override;
  bool IsSpeakerConnected() const override;
  void ConnectSpeaker() override;
  void DisconnectSpeaker() override;
  void RestartAudio() override;

 private:
  CPanelSession& m_session;
};

}  // namespace orun
