// A thread steps one below the scheduling it inherited: a real-time one
// priority lower (where the test may use real time), any other five nice
// steps nicer.
#include "platform/ThreadStepDown.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace orun {
namespace {

TEST(ThreadStepDown, AThreadStepsBelowWhatItInherited) {
  std::thread([] {
    const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    EXPECT_TRUE(StepDownCurrentThread());
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), before + 5 < 19 ? before + 5 : 19);
  }).join();

  std::thread([] {
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
      std::puts("note: real time not permitted here; its step is not tried");
      return;
    }
    // Started from a real-time thread, as the send workers are from the mixer.
    std::thread([] {
      EXPECT_TRUE(StepDownCurrentThread());
      int policy = 0;
      sched_param now{};
      ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &now), 0);
      EXPECT_EQ(policy, SCHED_FIFO);
      EXPECT_EQ(now.sched_priority, 9);
    }).join();
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param), 0);
    EXPECT_FALSE(StepDownCurrentThread()) << "nothing below the lowest";
  }).join();
}

}  // namespace
}  // namespace orun
