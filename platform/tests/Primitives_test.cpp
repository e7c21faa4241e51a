/*
 * Exercises the event and the timed mutex, first on one thread with zero waits, then across
 * threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/CEvent.h"
#include "platform/CTimedLock.h"
#include "platform/Clock.h"

namespace orun {
namespace {

TEST(CEvent, AutoResetLetsOneWaitThroughAndClearsItself) {
  CEvent event(CEvent::Reset::Auto);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(CEvent, ManualResetStaysSetUntilReset) {
  // The second argument starts the event set, so the first wait succeeds without a Set.
  CEvent event(CEvent::Reset::Manual, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.ResetEvent();
  EXPECT_FALSE(event.Wait(5));
}

TEST(CEvent, WakesAWaiterOnAnotherThread) {
  CEvent event;
  std::atomic<bool> woke{false};
  // Either order passes: a Set that comes before the wait stays pending until a wait takes it.
  std::thread waiter([&] { woke = event.Wait(5000); });
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke.load());
}

TEST(CTimedLock, GivesUpAfterItsTimeOutWhileAnotherThreadHoldsTheMutex) {
  CTimedMutex mutex;
  {
    CTimedLock free(mutex, 0);
    EXPECT_TRUE(free.IsLocked());
    std::atomic<bool> lockedElsewhere{true};
    // The temporary lock lives to the end of this statement, so IsLocked is read before its
    // destructor runs. Starting the flag at true means only the thread's own result can make it
    // false.
    std::thread other([&] { lockedElsewhere = CTimedLock(mutex, 10).IsLocked(); });
    other.join();
    EXPECT_FALSE(lockedElsewhere.load());
  }
  CTimedLock again(mutex, 0);  // released by the scope above
  EXPECT_TRUE(again.IsLocked());
}

TEST(CTimedLock, GetsTheMutexWhenItIsReleasedWithinTheTimeOut) {
  CTimedMutex mutex;
  ASSERT_TRUE(mutex.TryLock());
  std::atomic<bool> locked{false};
  std::thread waiter([&] { locked = CTimedLock(mutex, 5000).IsLocked(); });
  SleepMs(5);
  mutex.Unlock();
  waiter.join();
  EXPECT_TRUE(locked.load());
}

}  // namespace
}  // namespace orun
