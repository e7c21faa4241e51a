#pragma once
#include "platform/CpuTimes.h"

namespace orun {

// The size of each pool of audio workers (receive processing, sending):
// about half the cores this process may run on (its affinity, not the
// machine's count: a server pinned to two cores gains nothing from four
// workers each), at least 1 and at most 8, so the two pools, the mixer and
// the reception together fit.
inline int DefaultAudioWorkerCount() {
  const int half = UsableCores() / 2;
  return half < 1 ? 1 : half > 8 ? 8 : half;
}

}  // namespace orun
