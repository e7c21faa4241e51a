#pragma once
// Automatic gain control of one codec: a SpeexDSP preprocessor with its gain
// control on, run in place over codec-rate frames. An echo canceller may be
// attached so the preprocessor also removes residual echo.
// Threads: used by the one thread that preprocesses the codec's frames.
#include <cstddef>
#include <cstdint>

struct SpeexPreprocessState_;
struct SpeexEchoState_;

namespace orun {

class CGainControl {
 public:
  CGainControl() = default;
  ~CGainControl();
  CGainControl(const CGainControl&) = delete;
  CGainControl& operator=(const CGainControl&) = delete;

  // Replaces any previous state. A level other than 0 sets the target to
  // level x 1000 + 8000, clamped to 1 .. 32768. False (traced) on failure.
  bool Create(std::size_t frameSamples, int sampleRate, int level);
  void Destroy();
  bool Exists() const { return m_state != nullptr; }
  void AttachEchoCanceller(SpeexEchoState_* echo);
  // frame holds the frame size given to Create.
  void Run(std::int16_t* frame);

  // The target a level gives; exposed for the set-up's tests.
  static int TargetForLevel(int level);

 private:
  SpeexPreprocessState_* m_state = nullptr;
};

}  // namespace orun
