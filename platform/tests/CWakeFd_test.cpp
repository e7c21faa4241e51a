/*
 * Tests a wake-up that can be waited for together with a socket, and the raising of the open-file
 * limit. A signal stays pending through any number of waits until Clear is called, so one stop
 * request can end several waits in turn.
 */
#include "platform/CWakeFd.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/Clock.h"
#include "platform/FileLimits.h"

namespace orun {
namespace {

// Two connected stream sockets, closed by the destructor even when a failed ASSERT leaves the test
// early.
struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

TEST(CWakeFd, ASignalFromAnotherThreadEndsTheWaitAtOnceUntilCleared) {
  CWakeFd wake;
  ASSERT_TRUE(wake.IsValid());
  SocketPair pair;
  const std::uint64_t before = MonotonicNs();
  std::thread signaller([&] {
    SleepMs(20);
    wake.Signal();
  });
  // The 5000 ms time-out is only a backstop. Finishing within one second, as checked below, shows
  // that the signal ended the wait.
  EXPECT_EQ(WaitForSocket(pair.fds[0], SocketInterest::Input, &wake, nullptr, 5000), SocketWait::Woken);
  signaller.join();
  EXPECT_LT(MonotonicNs() - before, 1'000'000'000u);
  // Signals stay until cleared; a cleared descriptor lets the wait time out.
  EXPECT_EQ(WaitForSocket(pair.fds[0], SocketInterest::Input, nullptr, &wake, 0), SocketWait::Woken);
  wake.Clear();
  EXPECT_EQ(WaitForSocket(pair.fds[0], SocketInterest::Input, &wake, nullptr, 10), SocketWait::TimedOut);
}

TEST(CWakeFd, AShortWaitRunsItsMicrosecondsUnlessSignalledAndKeepsTheSignal) {
  CWakeFd wake;
  ASSERT_TRUE(wake.IsValid());
  std::uint64_t before = MonotonicNs();
  EXPECT_FALSE(wake.WaitUs(2000));
  // 2000 microseconds are 2,000,000 ns; a wait without a signal must not return earlier.
  EXPECT_GE(MonotonicNs() - before, 2'000'000u);
  wake.Signal();
  before = MonotonicNs();
  EXPECT_TRUE(wake.WaitUs(5'000'000));
  EXPECT_TRUE(wake.WaitUs(5'000'000));  // not consumed: a stop stays seen
  // Covers both five-second waits together, so neither may have run its time.
  EXPECT_LT(MonotonicNs() - before, 1'000'000'000u);
}

TEST(CWakeFd, ReportsASocketThatIsReadyOrWritable) {
  CWakeFd wake;
  SocketPair pair;
  // Nothing has been sent yet, so the send buffer has room and the socket is writable at once.
  EXPECT_EQ(WaitForSocket(pair.fds[0], SocketInterest::Output, &wake, nullptr, 100), SocketWait::SocketReady);
  ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
  EXPECT_EQ(WaitForSocket(pair.fds[0], SocketInterest::Input, &wake, nullptr, 100), SocketWait::SocketReady);
  // With no socket the wait serves the wake descriptor alone.
  EXPECT_EQ(WaitForSocket(-1, SocketInterest::Input, &wake, nullptr, 10), SocketWait::TimedOut);
}

TEST(FileLimits, RaisesTheSoftLimitNoHigherThanTheHardOne) {
  const OpenFileLimit limit = RaiseOpenFileLimit();
  EXPECT_GT(limit.current, 0u);
  EXPECT_LE(limit.current, limit.maximum);
  // A second call finds the soft limit already raised and reports the same figure.
  EXPECT_EQ(RaiseOpenFileLimit().current, limit.current);
}

}  // namespace
}  // namespace orun
