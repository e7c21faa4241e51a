#include "server/core/ControlMutexes.h"

namespace orun {

std::timed_mutex& DataProcessingControlMutex() {
  static std::timed_mutex mutex;
  return mutex;
}

std::timed_mutex& MixerControlMutex() {
  static std::timed_mutex mutex;
  return mutex;
}

}  // namespace orun
