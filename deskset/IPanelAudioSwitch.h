#pragma once
// The panel audio graph's switches that the selector keys work: capture
// streaming with the first and last talk, speaker dimming with the first
// and last dimming talk. CSessionAudioSwitch adapts the session's graph.
//
// Threads: the user-interface thread only.

namespace orun {

class IPanelAudioSwitch {
 public:
  virtual ~IPanelAudioSwitch() = default;
  virtual bool HasAudioGraph() const = 0;
  // An audio graph with a capture path.
  virtual bool HasCapturePath() const = 0;
  virtual bool IsCaptureStreaming() const = 0;
  virtual void EnableCaptureStreaming() = 0;
  virtual void DisableCaptureStreaming() = 0;
  virtual void SetSpeakerDimEnable(bool enable) = 0;
};

}  // namespace orun
