/*
 * Sends real stop signals to the test's own process and counts the callbacks a watcher makes for
 * them.
 */
#include "platform/CStopSignalWatcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/StopSignals.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

TEST(CStopSignalWatcher, CallsBackOncePerStopSignalAndStopsWhenDestroyed) {
  // Must precede the kill calls: by default an unblocked SIGTERM or SIGINT would end the whole
  // test program.
  BlockStopSignals();
  std::atomic<int> calls{0};
  {
    CStopSignalWatcher watcher([&] { calls.fetch_add(1); });
    ASSERT_TRUE(watcher.IsWatching());
    kill(getpid(), SIGTERM);
    EXPECT_TRUE(test::WaitFor([&] { return calls.load() == 1; }));
    kill(getpid(), SIGINT);
    EXPECT_TRUE(test::WaitFor([&] { return calls.load() == 2; }));
  }
  EXPECT_FALSE(WaitStopSignal(0)) << "the watcher took every signal";
}

}  // namespace
}  // namespace orun
