#pragma once
// The WebRTC voice-activity detector of one codec, in mode 1. A detector that
// could not be created counts every frame as voice. A frame the detector
// refuses (it takes 10, 20 or 30 ms at 8, 16, 32 or 48 kHz only, so never a
// 5 ms frame) also counts as voice; the refusal is traced once per detector,
// not on every frame.
// Threads: used by the one thread that preprocesses the codec's frames.
#include <cstddef>
#include <cstdint>

struct WebRtcVadInst;

namespace orun {

class CVoiceActivityDetector {
 public:
  CVoiceActivityDetector();
  ~CVoiceActivityDetector();
  CVoiceActivityDetector(const CVoiceActivityDetector&) = delete;
  CVoiceActivityDetector& operator=(const CVoiceActivityDetector&) = delete;

  bool Exists() const { return m_vad != nullptr; }
  // 1 voice, 0 silence; -1 when the detector refused the frame (the caller
  // traces that once, see ShouldReportFailure).
  int Process(int sampleRate, const std::int16_t* frame, std::size_t samples);
  // True the first time only.
  bool ShouldReportFailure();

 private:
  WebRtcVadInst* m_vad = nullptr;
  bool m_failureReported = false;
};

}  // namespace orun
