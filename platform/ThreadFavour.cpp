/*
 * Moves the calling thread to the best nice value, after checking its scheduling policy.
 */
#include "platform/ThreadFavour.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orun {

bool FavourCurrentThread() {
  int policy = 0;
  sched_param param{};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return false;
  // Linux ignores nice values under the real-time policies, so there is nothing to raise and this
  // counts as success.
  if (policy == SCHED_FIFO || policy == SCHED_RR) return true;
  constexpr int kBestNice = -20;
  // Per-thread nice: setpriority on the thread id.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBestNice) == 0;
}

}  // namespace orun
