/*
 * Lowers the calling thread's scheduling by one step, choosing between real-time priority and nice
 * value according to its current policy.
 */
#include "platform/ThreadStepDown.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace orun {

bool StepDownCurrentThread() {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return false;
  if (policy == SCHED_FIFO || policy == SCHED_RR) {
    if (param.sched_priority <= sched_get_priority_min(policy)) return false;
    --param.sched_priority;
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
  }
  constexpr int kNiceStep = 5;
  const auto self = static_cast<id_t>(gettid());
  // -1 is also a valid nice value, so only errno, cleared beforehand, tells it from a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, self);
  if (nice == -1 && errno != 0) return false;
  // 19 is the weakest nice value: 0 becomes 5, but 16 becomes 19 and not 21.
  return setpriority(PRIO_PROCESS, self, nice + kNiceStep < 19 ? nice + kNiceStep : 19) == 0;
}

}  // namespace orun
