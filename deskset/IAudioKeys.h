#pragma once
// The keys that act on the local audio: the microphone (3), microphone
// select (12) and speaker (4) keys' faces after any audio change, the
// speaker switch (32881, key "M") and the headset/speakerphone switch
// (32893). Until they are built it does nothing.
//
// Threads: the user-interface thread only.

namespace orun {

class IAudioKeys {
 public:
  virtual ~IAudioKeys() = default;
  virtual void RefreshAudioKeys() {}
  virtual void ToggleSpeaker() {}
  virtual void ToggleMicrophoneSelect() {}
};

}  // namespace orun
