/*
 * Keeps the counters in a function-local static, which C++ initialises once even if several
 * threads call first.
 */
#include "server/channel/AudioPathCounters.h"

namespace orun {

AudioPathCounters& AudioPathStatistics() {
  static AudioPathCounters counters;
  return counters;
}

}  // namespace orun
