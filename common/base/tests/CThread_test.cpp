/*
 * Checks the CThread wrapper and the CTimeout timer. A subclass puts its work in Thread(), Start
 * runs it on a thread of its own, and Stop ends it so that the object can be started again. The
 * timer tests install a manual process clock, so time moves only through AdvanceMs, and they
 * remove it before it goes out of scope.
 */
#include "common/base/CThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/base/CTimeout.h"
#include "platform/Clock.h"

namespace orun {
namespace {

class CCountingThread : public CThread {
 public:
  CCountingThread() : CThread("Counting") {}
  // Atomic because the started thread counts its entries here while the test thread reads the
  // total.
  std::atomic<int> runs{0};

 protected:
  void Thread() override {
    ++runs;
    while (!IsStopRequested()) SleepMs(1);
  }
};

TEST(CThread, StartsStopsAndRestartsTheSameObject) {
  CCountingThread thread;
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());  // already running: left alone
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  // The request has to be cleared after Stop, or a restarted body would leave its loop at once.
  EXPECT_FALSE(thread.IsStopRequested());
  ASSERT_TRUE(thread.Start());
  thread.Stop();
  EXPECT_EQ(thread.runs.load(), 2);
}

TEST(CThread, RunsOnTheStackSizeItAskedForAndTheDefaultOtherwise) {
  struct CStackReader : CThread {
    std::size_t stackBytes = 0;
    void Thread() override {
      pthread_attr_t attributes;
      // Asked from inside the running thread, so it reports the stack really given and not the one
      // requested.
      ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
      pthread_attr_getstacksize(&attributes, &stackBytes);
      pthread_attr_destroy(&attributes);
    }
  };
  CStackReader small;
  small.SetStackSize(256 * 1024);
  ASSERT_TRUE(small.Start());
  // stackBytes is a plain field written by the thread, so it is read only after Stop.
  small.Stop();
  CStackReader plain;
  ASSERT_TRUE(plain.Start());
  plain.Stop();
  // A sanitizer may add room of its own to what was asked.
  EXPECT_GE(small.stackBytes, 256u * 1024);
  EXPECT_LT(small.stackBytes, plain.stackBytes);
  EXPECT_GT(plain.stackBytes, 1024u * 1024);
}

TEST(CThread, AutoDeleteObjectDeletesItselfWhenItsBodyReturns) {
  // Static because a local struct cannot use the test's automatic variables, and because the flag
  // must outlive the object.
  static std::atomic<bool> deleted{false};
  struct COneShot : CThread {
    ~COneShot() override { deleted = true; }
    void Thread() override {}
  };
  auto* thread = new COneShot;
  thread->SetAutoDelete();
  ASSERT_TRUE(thread->Start());
  // Waits about two seconds at most and watches only the flag: after Start the object may already
  // be gone, so the pointer must not be used.
  for (int i = 0; i < 2000 && !deleted; ++i) SleepMs(1);
  EXPECT_TRUE(deleted.load());
}

TEST(CTimeout, PeriodZeroIsInactiveAndAlwaysExpired) {
  CManualClock clock;
  SetProcessClock(&clock);
  CTimeout timer(0);
  EXPECT_FALSE(timer.IsActive());
  EXPECT_TRUE(timer.IsExpired());
  timer.Start(100);
  // Expiry includes the period itself: 99 of 100 ms is still running, 100 is expired.
  clock.AdvanceMs(99);
  EXPECT_FALSE(timer.IsExpired());
  clock.AdvanceMs(1);
  EXPECT_TRUE(timer.IsExpired());
  timer.Restart();
  EXPECT_FALSE(timer.IsExpired());
  EXPECT_EQ(timer.GetElapsed(), 0u);
  SetProcessClock(nullptr);
}

TEST(CTimeout, StaysCorrectPastThe32BitTickWrap) {
  CManualClock clock(0xFFFFFF00ull);
  SetProcessClock(&clock);
  CTimeout timer(1000);
  // 0xFFFFFF00 + 0x200 is 0x100000100, whose low 32 bits are only 0x100. Elapsed time must still
  // come out as 512 ms, below the period of 1000.
  clock.AdvanceMs(0x200);  // crosses 2^32
  EXPECT_FALSE(timer.IsExpired());
  EXPECT_EQ(timer.GetElapsed(), 0x200u);
  clock.AdvanceMs(1000);
  EXPECT_TRUE(timer.IsExpired());
  SetProcessClock(nullptr);
}

}  // namespace
}  // namespace orun
