#pragma once
#include <thread>

namespace orun {

// The size of each pool of audio workers (receive processing, sending):
// about half the cores, at least 1 and at most 8, so the two pools, the
// mixer and the reception together fit the machine.
inline int DefaultAudioWorkerCount() {
  const int half = static_cast<int>(std::thread::hardware_concurrency()) / 2;
  return half < 1 ? 1 : half > 8 ? 8 : half;
}

}  // namespace orun
