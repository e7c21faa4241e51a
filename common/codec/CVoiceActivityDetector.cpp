/*
 * Wraps one WebRtcVad handle, created and set to its mode in the constructor and freed in the
 * destructor, and folds the library's answers into 1, 0 or -1.
 */
#include "common/codec/CVoiceActivityDetector.h"

#include "common/log/Trace.h"
#include "common/codec/WebRtcVad.h"

namespace orun {
namespace {
constexpr int kMode = 1;
}

CVoiceActivityDetector::CVoiceActivityDetector() : m_vad(WebRtcVad_Create()) {
  if (!m_vad) {
    TracePrint("ERROR: CAudioCodecBase::CAudioCodecBase: WebRtcVad_Create failed");
    return;
  }
  // A failure here is only traced and the handle is kept, so later frames are judged by whatever
  // WebRtcVad_Process then returns.
  if (WebRtcVad_Init(m_vad) != 0) TracePrint("ERROR: CAudioCodecBase::CAudioCodecBase: WebRtcVad_Init failed");
  if (WebRtcVad_set_mode(m_vad, kMode) != 0) TracePrint("ERROR: CAudioCodecBase::CAudioCodecBase: WebRtcVad_set_mode failed");
}

CVoiceActivityDetector::~CVoiceActivityDetector() {
  if (m_vad) WebRtcVad_Free(m_vad);
}

int CVoiceActivityDetector::Process(int sampleRate, const std::int16_t* frame, std::size_t samples) {
  if (!m_vad) return 1;
  const int result = WebRtcVad_Process(m_vad, sampleRate, frame, samples);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool CVoiceActivityDetector::ShouldReportFailure() {
  if (m_failureReported) return false;
  m_failureReported = true;
  return true;
}

}  // namespace orun
