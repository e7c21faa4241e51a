#include <gtest/gtest.h>

#include "common/log/ActivityLog.h"
#include "common/log/DebugLog.h"
#include "platform/File.h"
#include "server/app/CLogDiskSpaceCheck.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

TEST(CLogDiskSpaceCheck, FileLoggingGoesOffWhenShortAndComesBackOnlyWithPlentyOfRoom) {
  test::CTempFolder temp;
  std::optional<std::uint64_t> freeBytes;
  CLogDiskSpaceCheck check([&](const std::string&) { return freeBytes; });
  ASSERT_TRUE(OpenActivityLog(temp.Path()));
  ASSERT_TRUE(CreateFolders(temp / "Debug Logs"));
  ASSERT_EQ(OpenDebugLog(temp / "Debug Logs"), 0);

  struct Row { std::optional<std::uint64_t> free; bool logToFile; bool debugLogOpen; };
  const Row rows[] = {
      {2000000000, true, true},  // plenty: nothing changes
      {std::nullopt, true, true},  // the question failed: nothing changes
      {99999999, false, false},  // short: both off
      {500000000, false, false},  // between the thresholds: stays off
      {1000000000, false, false},  // "above" means above
      {1000000001, true, true},  // back on, with a new debug log
  };
  for (const Row& row : rows) {
    freeBytes = row.free;
    check.Check(temp.Path());
    EXPECT_EQ(IsActivityLogToFile(), row.logToFile) << row.free.value_or(0);
    EXPECT_EQ(GetDebugLogFile().IsOpen(), row.debugLogOpen) << row.free.value_or(0);
  }
  CloseDebugLog();
  CloseActivityLog();
  SetActivityLogToFile(false);
}

}  // namespace
}  // namespace orun
