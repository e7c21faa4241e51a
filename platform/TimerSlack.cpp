/*
 * Reads and sets the calling thread's timer slack through prctl and reads the monotonic clock's
 * resolution; a failed read gives 0.
 */
#include "platform/TimerSlack.h"

#include <sys/prctl.h>

#include <ctime>

namespace orun {

std::uint64_t GetTimerSlackNs() {
  // This option returns the slack as the call's own result, so a negative value means an error.
  const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  return slack < 0 ? 0 : static_cast<std::uint64_t>(slack);
}

bool SetTimerSlackNs(std::uint64_t slackNs) {
  return prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slackNs), 0, 0, 0) == 0;
}

std::uint64_t MonotonicResolutionNs() {
  timespec res{};
  if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return 0;
  return static_cast<std::uint64_t>(res.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(res.tv_nsec);
}

}  // namespace orun
