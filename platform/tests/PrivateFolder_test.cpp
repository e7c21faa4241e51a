/*
 * Runs the private folder creation under different environment settings and checks the parent,
 * name prefix and mode of each result before removing it.
 */
#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/TempFolder.h"

namespace orun {
namespace {

unsigned ModeOf(const std::string& path) {
  // A failed stat gives 0, so a folder that was never made fails the 0700 check.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PrivateFolder, ARuntimeFolderIsMadeUnderXdgRuntimeDirElseUnderTheTemporaryFolder) {
  test::CTempFolder folder;
  mkdir((folder / "runtime").c_str(), 0700);
  mkdir((folder / "tmp").c_str(), 0700);
  setenv("TMPDIR", (folder / "tmp").c_str(), 1);
  struct Case {
    const char* runtime;  // nullptr: unset
    std::string expectedParent;
  };
  const Case cases[] = {
      {"runtime", folder / "runtime/"},
      {nullptr, folder / "tmp/"},
      {"", folder / "tmp/"},
      {"missing", folder / "tmp/"},  // cannot be made there
  };
  for (const Case& c : cases) {
    if (c.runtime != nullptr) {
      // An empty string is set as it is, which tests a variable that is present but empty apart
      // from one that is unset.
      setenv("XDG_RUNTIME_DIR", (*c.runtime ? folder / c.runtime : std::string()).c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string made = CreatePrivateRuntimeFolder("orun-test-");
    EXPECT_EQ(made.rfind(c.expectedParent + "orun-test-", 0), 0u) << made;
    EXPECT_EQ(ModeOf(made), 0700u) << made;
    EXPECT_TRUE(RemoveFolderTree(made));
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit these
  // paths.
  unsetenv("TMPDIR");
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace orun
