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

// Sending: every core but one, and one on a single core. Each listener's
// block waits for its turn in the pass that follows the mixer's cycle, so
// the pass's length is part of every listener's delay; but the workers run
// a step below reception, and with a worker on every core the intake takes
// a core from one of them whenever it wakes: on two cores two workers were
// preempted by it over a thousand times a second and skipped 6-8 % of
// their ticks. One worker on two cores leaves the intake the other core.
inline int DefaultSendWorkerCount() { return ClampAudioWorkers(UsableCores() - 1); }

}  // namespace orun
