/*
 * Turns the lateness of single packets into a new buffer target, deciding once per full window.
 * Adjust rounds each deviation to whole frames, counts those above the target, and carries its
 * counters from call to call. One to three such packets in a window leave the target alone but
 * restart the quiet count.
 */
#include "common/net/CJitterBufferAdaptation.h"

#include <cstdlib>

#include "common/log/Trace.h"

namespace orun {

bool CJitterBufferAdaptation::Adjust(int deviationMs, int frameMs, int& jitterMs, const char* label) {
  // Guards the division below; such a packet does not count towards the window.
  if (frameMs <= 0) return false;
  // The deviation rounded up past the next whole frame: a packet 3 ms late
  // with 20 ms frames needs 20 ms of buffer, one 20 ms late needs 40.
  const int rounded = frameMs * (std::abs(deviationMs) / frameMs + 1);
  const auto r = static_cast<std::uint16_t>(rounded > 0xFFFF ? 0xFFFF : rounded);
  if (r > m_largestRounded) m_largestRounded = r;
  // A deviation that rounds exactly to the target still fits. Early packets count like late ones,
  // because the sign was dropped.
  if (rounded > jitterMs) {
    ++m_overPackets;
    m_quietWindows = 0;
  }
  if (++m_windowPackets < kWindowPackets) return false;
  m_windowPackets = 0;

  bool changed = false;
  if (m_overPackets > 0) {
    m_quietWindows = 0;
    if (m_overPackets >= kOverPacketsToGrow) {
      TraceInfo(TraceCode(kTraceAudioReceiveProcessing), "[%s]: Jitter Buffer Size Increased ... Current Size: %d, New Size: %d ",
                label, jitterMs, m_largestRounded);
      // If the window's packets rounded to 60, 60, 60 and 80, the target becomes 80.
      jitterMs = m_largestRounded;
      changed = true;
    }
    m_overPackets = 0;
    m_largestRounded = 0;
    return changed;
  }
  if (m_memory == LatenessMemory::ClearEveryWindow) {
    // Saved before clearing, so a shrink uses the sixth window's largest value alone.
    const std::uint16_t largest = m_largestRounded;
    m_largestRounded = 0;
    if (++m_quietWindows >= kQuietWindowsToShrink) {
      m_quietWindows = 0;
      if (largest < jitterMs) {
        TraceInfo(TraceCode(kTraceAudioReceiveProcessing), "[%s]: Jitter Buffer Size Decreased ... Current Size: %d, New Size: %d ",
                  label, jitterMs, largest);
        jitterMs = largest;
        changed = true;
      }
    }
    return changed;
  }
  if (++m_quietWindows >= kQuietWindowsToShrink) {
    m_quietWindows = 0;
    if (m_largestRounded < jitterMs) {
      TraceInfo(TraceCode(kTraceAudioReceiveProcessing), "[%s]: Jitter Buffer Size Decreased ... Current Size: %d, New Size: %d ",
                label, jitterMs, m_largestRounded);
      jitterMs = m_largestRounded;
      m_largestRounded = 0;
      changed = true;
    }
  }
  return changed;
}

}  // namespace orun
