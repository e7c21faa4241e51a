#pragma once
#include "platform/CpuTimes.h"

namespace orun {

// Pool sizes follow the cores this process may run on (its affinity, not the
// machine's count: a server pinned to two cores gains nothing from four
// workers each), at least 1 and at most 8.
inline int ClampAudioWorkers(int workers) { return workers < 1 ? 1 : workers > 8 ? 8 : workers; }

// Receive processing: about half the cores, so the two pools, the mixer and
// the reception together fit.
inline int DefaultAudioWorkerCount() { return ClampAudioWorkers(UsableCores() / 2); }

// Sending: every core but one, and no fewer than two where there are two. Each listener's block
// waits for its turn in the pass that follows the mixer's cycle, and a pass
// over 1,000 listeners on one worker took 3-5 ms, so the pass's length was
// part of every listener's delay (on two cores one worker lost 0.8 % of
// 1,000 PCM listeners' blocks to passes longer than the cycle); with a
// worker on every core of four, passes of costly encoding left no core for
// reception and the mixer. The workers also run a step below reception.
inline int DefaultSendWorkerCount() {
  const int cores = UsableCores();
  return ClampAudioWorkers(cores > 2 ? cores - 1 : cores);
}

}  // namespace orun
