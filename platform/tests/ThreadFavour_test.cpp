// A thread of the normal class goes to the best nice value where that is
// permitted; a real-time thread keeps its class and priority.
#include "platform/ThreadFavour.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace orun {
namespace {

TEST(ThreadFavour, ANormalThreadTakesTheBestNiceAndARealTimeOneKeepsItsPriority) {
  std::thread([] {
    const auto self = static_cast<id_t>(gettid());
    const int before = getpriority(PRIO_PROCESS, self);
    if (!FavourCurrentThread()) {
      std::puts("note: a lower nice value is not permitted here");
      EXPECT_EQ(getpriority(PRIO_PROCESS, self), before);
      return;
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, self), -20);
  }).join();

  std::thread([] {
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
      std::puts("note: real time not permitted here; that case is not tried");
      return;
    }
    EXPECT_TRUE(FavourCurrentThread());
    int policy = 0;
    sched_param now{};
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &now), 0);
    EXPECT_EQ(policy, SCHED_FIFO);
    EXPECT_EQ(now.sched_priority, 10);
  }).join();
}

}  // namespace
}  // namespace orun
