#pragma once
// The calling thread's processor time, in microseconds: what a piece of
// work cost without the time other programs of a busy machine took the
// core away (benchmarks time with it beside the wall clock).
#include <ctime>

namespace orun::bench {

inline double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace orun::bench
