/*
 * Provides the two control mutexes and the timed waits for them. Both waits go through Acquire and
 * differ only in mutex, trace category and time-out text.
 */
#include "server/core/ControlMutexes.h"

#include "common/Trace.h"
#include "platform/CTimedLock.h"

namespace orun {
namespace {

bool Acquire(std::timed_mutex& mutex, std::uint32_t category, const char* timeoutText) {
  // The guard would unlock on leaving this function. Detach ends that duty on success, which is
  // why the caller has to unlock.
  CTimedLock lock(mutex, kControlMutexWaitMs);
  if (!lock.IsLocked()) {
    TraceError(TraceCode(category), "%s", timeoutText);
    return false;
  }
  return lock.Detach();  // the caller owns the mutex from here on
}

}  // namespace

std::timed_mutex& DataProcessingControlMutex() {
  static std::timed_mutex mutex;
  return mutex;
}

std::timed_mutex& MixerControlMutex() {
  static std::timed_mutex mutex;
  return mutex;
}

bool AcquireMixerControl() {
  return Acquire(MixerControlMutex(), kTraceAudioMixer, "[-] ERROR: Audio Mix Thread Control Mutex timeout!");
}

bool AcquireDataProcessingControl() {
  return Acquire(DataProcessingControlMutex(), kTraceDataProcessing,
                 "[-] ERROR: Data Processing Thread Control Mutex timeout!");
}

}  // namespace orun
