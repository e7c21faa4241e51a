/*
 * Runs a test body in a forked child, so that giving up root there leaves the test process as it
 * was. Folders are handed over before the change of user, while the child is still root. The exit
 * status carries the outcome back: 0 for success, 1 for new test failures, 2 when the preparation
 * failed.
 */
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace orun::test {
namespace {

constexpr uid_t kNobody = 65534;

bool HandOver(const std::string& folder) {
  std::error_code error;
  if (chown(folder.c_str(), kNobody, kNobody) != 0) return false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  return !error;
}

// Failed assertions recorded so far in the running test.
int FailedParts() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return 0;
  const ::testing::TestResult* result = info->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed();
  return failed;
}

}  // namespace

bool RunWithoutPrivileges(const std::string& base, const std::vector<std::string>& ownFolders,
                          const std::function<void()>& body) {
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (geteuid() == 0) {
      bool ready = chmod(base.c_str(), 0755) == 0;
      for (const std::string& folder : ownFolders) ready = ready && HandOver(folder);
      // Groups go first: after setuid the process may no longer change them.
      ready = ready && setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
      if (!ready) {
        std::fprintf(stderr, "cannot become the unprivileged user\n");
        _exit(2);
      }
    }
    // The child inherits failures recorded before the fork, so only an increase counts: 2 before
    // and 3 after exits with 1.
    const int failedBefore = FailedParts();
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(FailedParts() > failedBefore ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace orun::test
