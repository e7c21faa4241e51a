#pragma once
// What the audio keys need of the panel session beyond the graph's
// switches: the two capture devices (headset and speakerphone), the output
// device, the speaker's connection and the audio restart.
// CPanelSessionAudioKeys adapts CPanelSession; tests record.
//
// Threads: the user-interface thread only.

namespace orun {

class IAudioKeySession {
 public:
  virtual ~IAudioKeySession() = default;
  // The last audio start found both configured capture devices.
  virtual bool BothCaptureDevicesFound() const = 0;
  virtual bool IsSpeakerphoneSelected() const = 0;
  // Chooses the headset (false) or the speakerphone (true) for the next start.
  virtual void SelectSpeakerphone(bool speakerphone) = 0;
  // The graph's output device is present and usable.
  virtual bool IsOutputUsable() const = 0;
  virtual bool IsSpeakerConnected() const = 0;
  virtual void ConnectSpeaker() = 0;
  virtual void DisconnectSpeaker() = 0;
  // Stops and starts the audio again, keeping streaming, speaker, dimming and volume.
  virtual void RestartAudio() = 0;
};

}  // namespace orun
