/*
 * Turns the exists flag and the timed mutex into scoped locks: while the flag is down callers get
 * an empty lock that counts as acquired, otherwise CLock tries the mutex, and a timeout in
 * AcquireControl is counted and traced.
 */
#include "server/session/ControlMutexes.h"

#include "common/log/Trace.h"

namespace orun {

bool CControlMutex::Create() {
  bool expected = false;
  // Test and set are one atomic step, so of two bodies starting together only one gets true.
  return m_exists.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

CControlMutex::CLock CControlMutex::AcquireControl(std::uint32_t waitMs) {
  if (!Exists()) return CLock();
  return CLock(*this, waitMs);
}

CControlMutex::CLock CControlMutex::TryAcquireControl() {
  if (!Exists()) return CLock();
  return CLock(*this, 0, false);
}

void CControlMutex::OnTimeout() {
  m_timeouts.fetch_add(1, std::memory_order_relaxed);
  TraceError(TraceCode(m_traceCategory), "[-] ERROR: %s Control Mutex timeout!", m_name);
}

CControlMutex& DataProcessingControlMutex() {
  static CControlMutex mutex("Data Processing Thread", kTraceDataProcessing);
  return mutex;
}

CControlMutex& MixerControlMutex() {
  static CControlMutex mutex("Audio Mix Thread", kTraceAudioMixer);
  return mutex;
}

}  // namespace orun
