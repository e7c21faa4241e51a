/*
 * Runs the real data processing thread against a resolution world and checks it from outside. The
 * first test waits until the thread's body has made the control mutex, then lets helper threads
 * change talk requests, read mix sets and take both mutexes at once. The helpers are joined before
 * the thread is stopped, and only then are its pass counters read. The second test leaves the
 * world's own mutex in place, so the body ends without a pass.
 */
#include "server/session/CDataProcessingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server/session/tests/ResolutionTestSupport.h"

namespace orun {
namespace {

using test::CResolutionWorld;
using namespace test::clients;

// Polls every 2 ms until the predicate holds or the limit passes. The predicate gets one more look
// after the deadline, so a condition that came true during the last sleep still counts.
template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return predicate();
}

// Requests change on a connection thread, a stand-in mixer reads its copies
// every few milliseconds under its mutex and a logout-like thread takes both
// mutexes in order, all while the real thread resolves: nothing deadlocks,
// nothing races (the suite runs under ThreadSanitizer) and the last request
// wins.
TEST(DataProcessingThread, ResolvesWhileRequestsChangeAndTheMixerAndLogoutsTakeTheirMutexes) {
  CResolutionWorld world;
  world.ConnectAll();
  world.pass.Stop();
  world.ownControl.Close();  // the thread's body makes its own
  world.Listen(B, world.pl[0]);
  world.Listen(C, world.Id(A));

  CDataProcessingThread thread(world.environment, world.ownControl, world.mixerControl, world.filterChanged);
  ASSERT_TRUE(thread.Start());
  // The logout thread below expects its acquires to succeed, so it may not start before the
  // thread's body has made the mutex.
  ASSERT_TRUE(WaitFor([&] { return world.ownControl.Exists(); }));

  std::atomic<bool> stop{false};
  std::atomic<int> mixerCycles{0};
  std::thread mixer([&] {
    CClientSession& listener = world.Session(B);
    while (!stop.load()) {
      {
        const CControlMutex::CLock lock = world.mixerControl.AcquireControl();
        if (lock.IsAcquired()) {
          int heard = 0;
          for (std::uint16_t f = listener.MixerMixSet().FindSetBitFrom(0); f != CBitSet::kNone;
               f = listener.MixerMixSet().FindSetBitFrom(static_cast<std::uint16_t>(f + 1)))
            heard += listener.MixerGain(f) >= kNoSelectorGain ? 1 : 0;
          // A is the only client that talks or is listened to here, so B has one source at most.
          EXPECT_LE(heard, 1);
          mixerCycles.fetch_add(1);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::thread logout([&] {
    while (!stop.load()) {
      {
        const CControlMutex::CLock control = world.ownControl.AcquireControl();
        const CControlMutex::CLock mixerLock = world.mixerControl.AcquireControl();
        EXPECT_TRUE(control.IsAcquired() && mixerLock.IsAcquired());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
  });
  std::thread connection([&] {
    for (int i = 0; i < 40; ++i) {
      world.Talk(A, world.pl[0], i % 2 == 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // The loop ends with i = 39, an odd number, which switches the talk off; this last request
    // switches it on.
    world.Talk(A, world.pl[0], true);
  });
  connection.join();

  EXPECT_TRUE(WaitFor([&] {
    const CControlMutex::CLock lock = world.mixerControl.AcquireControl();
    return world.Session(B).MixerMixSet().TestBit(A) && world.Session(C).MixerMixSet().TestBit(A);
  }));
  // The body closes its mutex when it ends, so the logout loop must be over before Stop, or its
  // acquire could fail.
  stop.store(true);
  mixer.join();
  logout.join();
  thread.Stop();

  EXPECT_FALSE(world.ownControl.Exists()) << "the body closes its mutex";
  EXPECT_GT(thread.PassCount(), 3u);
  EXPECT_EQ(thread.SkippedPasses(), 0u);
  EXPECT_GT(mixerCycles.load(), 3);
  EXPECT_FALSE(world.configuration->ChangeTracker().IsObserverActive(kObserverDataProcessing));
}

TEST(DataProcessingThread, EndsAtOnceWhenItsMutexCannotBeMade) {
  CResolutionWorld world;  // holds the mutex already
  CDataProcessingThread thread(world.environment, world.ownControl, world.mixerControl, world.filterChanged);
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
  thread.Stop();
  EXPECT_EQ(thread.PassCount(), 0u);
}

}  // namespace
}  // namespace orun
