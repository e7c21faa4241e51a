/*
 * Several threads write device values and window positions through short-lived CDeviceRegistry
 * objects, and the last round is then read back twice: in this process once the threads are
 * joined, and in a child process. The child is this same test program, started with a filter
 * naming the running test and an environment variable that sends it down the reading branch. Its
 * exit code carries the verdict back. Expected values are computed from the thread and round
 * numbers, so they need not be handed over.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "portlink/CDeviceRegistry.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "tests/support/TempFolder.h"

// The program has to declare environ itself; posix_spawn gets it below, so the child sees the
// reader variable.
extern char** environ;

namespace orun {
namespace {

// Set in the second process, which reads back what the first one wrote.
constexpr const char* kReaderVariable = "ORUN_PORTLINK_READ_BACK";
// The thread number doubles as the device number, so devices 0 to 3 are written.
constexpr int kThreads = 4;
// Reading back expects round 7, the last one, whose odd number leaves automatic login on.
constexpr int kRounds = 8;

// Numbered("Mic ", 2, 7) gives "Mic 2-7", so a value from another thread or an earlier round shows
// up as different.
std::string Numbered(const char* text, int thread, int round) {
  return text + std::to_string(thread) + "-" + std::to_string(round);
}

// What a connection or user-interface thread does: short-lived objects,
// device values and global values of its own.
void WriteRound(int thread, int round) {
  // No two threads share a device, so the final values do not depend on how the threads are
  // scheduled.
  CDeviceRegistry device(thread);
  ASSERT_TRUE(device.SetAudioInputDevice(Numbered("Mic ", thread, round)));
  ASSERT_TRUE(device.SetUserName(Numbered("user", thread, 0)));
  ASSERT_TRUE(device.SetPassword(Numbered("pw", thread, round)));
  ASSERT_TRUE(device.SetAudioInputChannel(static_cast<std::uint32_t>(round)));
  // Thread 3 in round 7 writes 38; the added one keeps the very first value, thread 0 in round 0,
  // from being zero.
  ASSERT_TRUE(device.SetAudioInputLevel(static_cast<std::uint32_t>(thread * 10 + round + 1)));
  ASSERT_TRUE(device.SetAudioOutputVolume(-round));
  ASSERT_TRUE(device.SetAutomaticLogin(round % 2 == 1));
  CDeviceRegistry global(CDeviceRegistry::kProfileKey);
  // Here the threads do meet: they write under the same profile key, told apart by the window
  // name.
  ASSERT_TRUE(global.SetWindowPosition("Window" + std::to_string(thread), {thread, round, 100, 200}, true));
}

void ExpectRound(int thread, int round) {
  SCOPED_TRACE(thread);
  CDeviceRegistry device(thread);
  EXPECT_TRUE(device.Exists());
  EXPECT_EQ(device.GetAudioInputDevice(1), Numbered("Mic ", thread, round));
  EXPECT_EQ(device.GetUserName(), Numbered("user", thread, 0));
  EXPECT_EQ(device.GetPassword(), Numbered("pw", thread, round));
  EXPECT_EQ(device.GetAudioInputChannel(), static_cast<std::uint32_t>(round));
  EXPECT_EQ(device.GetAudioInputLevel(1), static_cast<std::uint32_t>(thread * 10 + round + 1));
  EXPECT_EQ(device.GetAudioOutputVolume(), -round);
  EXPECT_EQ(device.GetAutomaticLogin(), round % 2 == 1);
  WindowRect rect;
  CDeviceRegistry(CDeviceRegistry::kProfileKey).GetWindowPosition("Window" + std::to_string(thread), rect, true);
  EXPECT_EQ(rect, (WindowRect{thread, round, 100, 200}));
}

int RunReaderProcess() {
  // current_test_info() is null outside a running test, so this must be called from a test's body.
  const std::string filter = std::string("--gtest_filter=") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
  // The variable is set just around the spawn; left in place, it would send a repeated run of the
  // test in this process into the reading branch.
  setenv(kReaderVariable, "1", 1);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
  unsetenv(kReaderVariable);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait, which is then simply taken up again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit code and gives -1, so a crash is not mistaken for a
  // pass.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Devices' connection threads and the user-interface thread write at once;
// every value survives, and a second process on the same roots reads it all.
TEST(DeviceRegistryThreads, ConcurrentWritesAreAllKeptAndAnotherProcessReadsThemBack) {
  // The reader returns before the temporary folder and the spawn, or it would start a further
  // child in its turn.
  if (std::getenv(kReaderVariable)) {
    ASSERT_TRUE(SetupRegistryProfile("Threads"));
    for (int thread = 0; thread < kThreads; ++thread) ExpectRound(thread, kRounds - 1);
    return;
  }
  test::CTempFolder temp;
  ASSERT_TRUE(SetupRegistryProfile("Threads"));
  ASSERT_EQ(CDeviceRegistry(CDeviceRegistry::kProfileKey).GetDataIpPort(), 1000u);  // the profile key exists
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    // The number is captured by value because the loop variable changes while the thread runs.
    threads.emplace_back([thread] {
      for (int round = 0; round < kRounds; ++round) WriteRound(thread, round);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int thread = 0; thread < kThreads; ++thread) ExpectRound(thread, kRounds - 1);
  EXPECT_EQ(RunReaderProcess(), 0);
}

}  // namespace
}  // namespace orun
