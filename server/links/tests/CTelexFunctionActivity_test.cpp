// The Trunk Master is told when a monitored local function becomes active
// or idle, and starts from a known state.
#include "server/links/CTelexFunctionActivity.h"

#include <gtest/gtest.h>

#include "server/links/tests/RecordingSender.h"
#include "server/links/tests/RecordingSessions.h"

namespace orun {
namespace {

TEST(TelexFunctionActivity, MonitoredFunctionsReportEachChangeOnce) {
  test::CRecordingSessions sessions;
  test::CRecordingSender sender;
  CTelexFunctionActivity activity(sessions, sender);
  activity.MonitorFunctionForActivity(0, 4, true);  // idle: told so at once
  sessions.activeLabels = {10004, 11002};
  activity.MonitorFunctionForActivity(1, 2, true);  // active already
  activity.UpdateFunctionActivity();
  activity.UpdateFunctionActivity();
  sessions.activeLabels.clear();
  activity.UpdateFunctionActivity();
  activity.MonitorFunctionForActivity(0, 4, false);
  sessions.activeLabels = {10004};
  activity.UpdateFunctionActivity();  // no longer monitored
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"active 0 4 0", "active 1 2 1", "active 0 4 1", "active 0 4 0", "active 1 2 0"}));
}

}  // namespace
}  // namespace orun
