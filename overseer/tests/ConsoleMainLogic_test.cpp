// The console's main window model on a fake session and view and a real
// store: buttons by privileges, debug mode and the windows that exist, the
// status shown, the restart and failover requests after Yes only, the
// modeless windows one at a time, and a lost link ending the window.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleSession.h"
#include "overseer/ConsoleStatusPanel.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/ConsoleWindowFakes.h"

namespace orun {
namespace {

using Logic = CConsoleMainLogic;

// Stands in for the server link: a test sets the public members to choose what the logic is told,
// and reads sent and logouts to see what it did. One session can serve several logics in a test,
// so what one step sets still holds for the next.
struct CFakeMainSession final : IConsoleMainSession {
  bool CheckConnection() override { return connected; }
  // Hands over the flag and clears it in one step, so each fresh = true is good for one status; a
  // test must set it again before the timer tick that is to show a changed status.
  bool TakeNewStatus() override { return std::exchange(fresh, false); }
  const ConsoleStatus& GetStatus() const override { return status; }
  bool HasFullPrivileges() const override { return full; }
  TrunkingKind GetTrunkingKind() const override { return trunking; }
  // Records a request as id, length and first payload byte: message 6022 with one byte of 1
  // becomes "6022:1:1". The payload is read without a check, so it must point to at least one
  // byte. The answer is always true, so a refused send does not occur in these tests.
  bool Send(MessageId id, std::uint16_t, const void* payload, std::uint32_t length) override {
    sent.push_back(std::to_string(Id(id)) + ":" + std::to_string(length) + ":" +
                   std::to_string(*static_cast<const std::uint8_t*>(payload)));
    return true;
  }
  void Logout() override { ++logouts; }

  bool connected = true, fresh = false, full = true;
  TrunkingKind trunking = TrunkingKind::None;
  ConsoleStatus status;
  std::vector<std::string> sent;
  int logouts = 0;
};

class ConsoleMainLogic : public ::testing::Test {
 protected:
  // Just these two windows exist for the view. That is why other window buttons, such as the
  // system settings and the group configuration, are expected to stay disabled even with full
  // privileges.
  ConsoleMainLogic() { view.windows = {Logic::kActivityLog, Logic::kClientConfiguration}; }
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  CFakeMainSession session;
  test::CFakeMainView view;
};

TEST_F(ConsoleMainLogic, ButtonsFollowPrivilegesDebugModeAndTheWindowsThatExist) {
  // Both passes share the session and the view, so what the first one recorded is cleared at the
  // end of the body; otherwise its two requests would still be counted in the second pass.
  for (bool full : {true, false}) {
    SCOPED_TRACE(full);
    session.full = full;
    Logic logic(view, session, *store);
    logic.Open(false);
    EXPECT_EQ(view.enabled[Logic::kRestartSystem], full);
    EXPECT_FALSE(view.enabled[Logic::kSystemSettings]);  // its window is not built yet
    EXPECT_FALSE(view.enabled[Logic::kForceFailover]);
    EXPECT_TRUE(view.enabled[Logic::kClientConfiguration]);
    EXPECT_FALSE(view.enabled[Logic::kGroupConfiguration]);
    EXPECT_FALSE(view.shown[Logic::kDebugLog]);
    EXPECT_FALSE(view.shown[Logic::kRemoteConfiguration]);
    // Failover standby: the button follows only with full privileges.
    session.status.failoverState = 3;
    // The status set above reaches the panel only through a timer tick that finds it fresh, which
    // is why the failover button was still disabled right after Open.
    session.fresh = true;
    logic.OnTimer(Logic::kStatusTimer);
    EXPECT_EQ(view.panel.failover.text, "PRIMARY ACTIVE\nSecondary Standby");
    EXPECT_EQ(view.enabled[Logic::kForceFailover], full);
    // Without full privileges neither request goes, whatever is answered.
    view.yes = true;
    logic.OnButton(Logic::kRestartSystem);
    logic.OnButton(Logic::kForceFailover);
    // The view now answers Yes, so privileges alone decide: two requests with them, none without.
    EXPECT_EQ(session.sent.size(), full ? 2u : 0u);
    session.sent.clear();
    view.questions.clear();
    view.enabled.clear();
  }
  // The loop's last pass left full at false, so the two buttons below are expected to show in
  // debug mode even without full privileges.
  session.trunking = TrunkingKind::Rts;
  Logic debug(view, session, *store);
  debug.Open(true);
  EXPECT_TRUE(view.shown[Logic::kDebugLog]);
  EXPECT_TRUE(view.shown[Logic::kRemoteConfiguration]);
}

TEST_F(ConsoleMainLogic, RequestsGoOnlyAfterYesWithOneByteOfOne) {
  Logic logic(view, session, *store);
  logic.Open(false);
  logic.OnButton(Logic::kRestartSystem);  // No
  EXPECT_TRUE(session.sent.empty());
  view.yes = true;
  logic.OnButton(Logic::kRestartSystem);
  logic.OnButton(Logic::kForceFailover);
  EXPECT_EQ(session.sent, (std::vector<std::string>{"6022:1:1", "6040:1:1"}));
  // A question is recorded even when it is answered No: entry 0 is the refused restart, entry 1
  // the accepted one and entry 2 the failover.
  EXPECT_EQ(view.questions[0], std::string(kRestartCaption) + ": " + kRestartText);
  EXPECT_EQ(view.questions[2], std::string(kFailoverCaption) + ": " + kFailoverText);
}

TEST_F(ConsoleMainLogic, ModelessWindowsOpenOnceAndTheStatusCountsTheStoresClients) {
  // Fills the store with eight client labels, 10000 to 10007; they are the 8 in the "1 of 8"
  // expected at the end.
  for (int index = 0; index < 8; ++index) {
    const tagLabelInfo record = test::LabelRecord(10000 + index, kSystemLocal, 0, kKindClient, index, 10);
    ASSERT_TRUE(store->SetLabelRecord(10000 + index, &record, sizeof record));
  }
  Logic logic(view, session, *store);
  logic.Open(false);
  logic.OnButton(Logic::kActivityLog);
  logic.OnButton(Logic::kActivityLog);
  // The second press opened nothing, since the window still counts as open. Only OnWindowClosed
  // enables the button again, so the view must report each closing.
  EXPECT_EQ(view.opened, (std::vector<int>{Logic::kActivityLog}));
  EXPECT_FALSE(view.enabled[Logic::kActivityLog]);
  logic.OnWindowClosed(Logic::kActivityLog);
  EXPECT_TRUE(view.enabled[Logic::kActivityLog]);
  logic.OnButton(Logic::kActivityLog);
  logic.OnButton(Logic::kClientConfiguration);
  logic.OnButton(Logic::kReports);  // not built yet: nothing
  EXPECT_EQ(view.opened, (std::vector<int>{Logic::kActivityLog, Logic::kActivityLog, Logic::kClientConfiguration}));

  session.status.activeConnections = 1;
  session.fresh = true;
  logic.OnTimer(Logic::kStatusTimer);
  EXPECT_EQ(view.panel.connections.text, "1 of 8");
  // A quarter of 8 is 2, and 1 connection is below that, hence yellow.
  EXPECT_EQ(view.panel.connections.colour, StatusColour::Yellow);
}

TEST_F(ConsoleMainLogic, ALostLinkEndsTheWindowAsALogout) {
  Logic logic(view, session, *store);
  logic.Open(false);
  logic.OnTimer(Logic::kConnectionTimer);
  // With the link up a tick leaves the window open, and -1 stands for not ended. A lost link ends
  // it with 1, the exit button with 0.
  EXPECT_EQ(view.ended, -1);
  session.connected = false;
  logic.OnTimer(Logic::kConnectionTimer);
  EXPECT_EQ(view.ended, 1);
  logic.OnDestroy();
  EXPECT_EQ(session.logouts, 1);
  Logic exit(view, session, *store);
  exit.OnButton(Logic::kExit);
  EXPECT_EQ(view.ended, 0);
}

}  // namespace
}  // namespace orun
