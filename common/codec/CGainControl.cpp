/*
 * Owns one SpeexDSP preprocessor state: Create builds and configures it, Run applies it in place,
 * and without a state both Run and AttachEchoCanceller do nothing.
 */
#include "common/codec/CGainControl.h"

#include <speex/speex_preprocess.h>

#include <algorithm>

#include "common/log/Trace.h"

namespace orun {

CGainControl::~CGainControl() { Destroy(); }

void CGainControl::Destroy() {
  if (m_state) speex_preprocess_state_destroy(m_state);
  m_state = nullptr;
}

// Level 10 gives 18000; level 30 gives 38000, cut to 32768; level -10 gives -2000, raised to 1.
int CGainControl::TargetForLevel(int level) { return std::clamp(level * 1000 + 8000, 1, 32768); }

bool CGainControl::Create(std::size_t frameSamples, int sampleRate, int level) {
  Destroy();
  m_state = speex_preprocess_state_init(static_cast<int>(frameSamples), sampleRate);
  if (!m_state) {
    TracePrint("ERROR: CGainControl: speex_preprocess_state_init failed: rate: %d, length: %d", sampleRate, static_cast<int>(frameSamples));
    return false;
  }
  int on = 1;
  speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_AGC, &on);
  // Level 0 keeps the library's own target.
  if (level != 0) {
    spx_int32_t target = TargetForLevel(level);
    speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_AGC_TARGET, &target);
  }
  return true;
}

// Call this after Create, and again after another Create, which starts from a fresh state.
void CGainControl::AttachEchoCanceller(SpeexEchoState_* echo) {
  if (m_state) speex_preprocess_ctl(m_state, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
}

void CGainControl::Run(std::int16_t* frame) {
  if (m_state) speex_preprocess_run(m_state, frame);
}

}  // namespace orun
