// The selector assignments window's logic against a real Crossbar: a
// panel's selectors edited, saved and read back; a Portlink client's
// activation event; Duplicate with Cancel and OK; a block of 1,100 entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/link/CLink.h"
#include "common/records/ClientRecords.h"
#include "overseer/CSelectorAssignmentsLogic.h"
#include "overseer/tests/SelectorAssignmentsFakes.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using AssignmentsLogic = CSelectorAssignmentsLogic;
using test::Client;

const std::string kAssignmentsSystem =
    Client(10001, 0, "Desk One", "desk1", "one", "DESCRIPTION = \"Front\"\n", "DSK_QX-22") +
    Client(10002, 1, "Desk Two", "desk2", "two") + Client(10003, 2, "Desk Three", "desk3", "three") +
    Client(10007, 6, "Wire", "wire", "wirepw", {}, "PTX_FOUR_WIRE_INTERFACE") +
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n";

class SelectorAssignmentsAgainstCrossbar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  }
  ~SelectorAssignmentsAgainstCrossbar() override { CLink::ShutdownLinks(); }

  // A window for the client, opened and loaded.
  struct CWindow {
    test::CFakeSelectorView view;
    std::unique_ptr<CSelectorAssignmentsLogic> logic;
  };
  std::unique_ptr<CWindow> Open(int client) {
    auto window = std::make_unique<CWindow>();
    window->logic = std::make_unique<CSelectorAssignmentsLogic>(window->view, m_console.session, m_console.store, client);
    window->logic->Open();
    EXPECT_TRUE(m_console.Pump([&] { return window->logic->GetLoadState() == AssignmentsLogic::LoadState::Loaded; }));
    return window;
  }
  // OK, and every message handed to the link.
  void Ok(CWindow& window) {
    window.logic->OnOk();
    EXPECT_EQ(window.view.ended, 1);
    EXPECT_TRUE(m_console.Pump([&] { return !m_console.session.HasUnsentMessages(); }));
  }
  // The left row of a label, activated.
  void ActivateLeft(CWindow& window, int labelId) {
    const int row = window.logic->LeftList().RowOf(static_cast<std::int16_t>(labelId));
    ASSERT_NE(row, -1) << labelId;
    window.view.leftSelected = {row};
    window.logic->OnLeftRowActivated(row);
  }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kAssignmentsSystem};
  test::CConsole m_console{"Selectors", m_crossbar.port};
};

TEST_F(SelectorAssignmentsAgainstCrossbar, APanelsSelectorsEditedSavedAndReadBack) {
  auto window = Open(0);
  test::CFakeSelectorView& view = window->view;
  AssignmentsLogic& logic = *window->logic;
  EXPECT_EQ(view.clientText, "DSK: QX-22 / Desk One / Front");
  EXPECT_TRUE(view.shown[AssignmentsLogic::kSplitScreen]);
  // The own label is not offered; clients by group and name, then the party line.
  EXPECT_EQ(view.left, (std::vector<int>{10003, 10002, 10007, 10010}));
  // Header clicks: by name, the same column reversed, another one forward again.
  logic.OnLeftHeaderClick(CSelectorLeftList::kName);
  EXPECT_EQ(view.left, (std::vector<int>{10003, 10002, 10010, 10007}));
  logic.OnLeftHeaderClick(CSelectorLeftList::kName);
  EXPECT_EQ(view.left, (std::vector<int>{10007, 10010, 10002, 10003}));
  logic.OnLeftHeaderClick(CSelectorLeftList::kTypeShort);
  EXPECT_EQ(view.left, (std::vector<int>{10003, 10002, 10007, 10010}));
  for (int id :
       {AssignmentsLogic::kTalkOnly, AssignmentsLogic::kSpacer, AssignmentsLogic::kRemove, AssignmentsLogic::kLatchable,
        AssignmentsLogic::kHotKey, AssignmentsLogic::kDuplicate, AssignmentsLogic::kSplitScreen})
    EXPECT_FALSE(view.Enabled(id)) << id;
  EXPECT_TRUE(view.Enabled(AssignmentsLogic::kClear));
  EXPECT_TRUE(view.Enabled(AssignmentsLogic::kPerRow));
  EXPECT_FALSE(view.Enabled(AssignmentsLogic::kActivation));
  EXPECT_FALSE(view.Enabled(AssignmentsLogic::kDetail));

  // Each insert takes the current left row and moves it down, the last one stays.
  ActivateLeft(*window, 10003);
  EXPECT_TRUE(view.Enabled(AssignmentsLogic::kDuplicate));
  view.leftSelected = {0, 2};  // several rows selected: only the current one counts
  logic.OnButton(AssignmentsLogic::kTalkOnly);
  EXPECT_EQ(view.leftSelected, (std::vector<int>{2, 1}));
  logic.OnButton(AssignmentsLogic::kTalkOnly);
  logic.OnButton(AssignmentsLogic::kListenOnly);
  logic.OnButton(AssignmentsLogic::kSplitTalkListen);
  EXPECT_EQ(logic.CurrentLeftRow(), 3);
  EXPECT_EQ(view.RightNames(), (std::vector<std::string>{"Desk Three:Talk Only", "Desk Two:Talk Only",
                                                          "Wire:Listen Only", "Line One:Split Talk/Listen"}));

  // Layout entries go in before the current row, which stays current.
  logic.OnRightRowSelected(1);
  logic.OnButton(AssignmentsLogic::kSpacer);
  logic.OnButton(AssignmentsLogic::kCallNotification);
  EXPECT_EQ(logic.CurrentRightRow(), 3);
  EXPECT_EQ(view.rightSelected, 3);
  // Latchable toggles and walks down; a listen-only entry has no flag buttons and "-" cells.
  logic.OnButton(AssignmentsLogic::kLatchable);
  EXPECT_EQ(view.right[3][CSelectorRightList::kLatchable], "No");
  EXPECT_EQ(logic.CurrentRightRow(), 4);
  EXPECT_EQ(view.right[4][CSelectorRightList::kIfb], "-");
  for (int id :
       {AssignmentsLogic::kLatchable, AssignmentsLogic::kIfb, AssignmentsLogic::kIso, AssignmentsLogic::kSpeakerDim})
    EXPECT_FALSE(view.Enabled(id)) << id;
  EXPECT_TRUE(view.Enabled(AssignmentsLogic::kHotKey));
  // A call notification takes a hot key; Cancel of the hot key dialog changes nothing.
  logic.OnRightRowSelected(2);
  EXPECT_FALSE(view.Enabled(AssignmentsLogic::kLatchable));
  EXPECT_TRUE(view.Enabled(AssignmentsLogic::kHotKey));
  logic.OnButton(AssignmentsLogic::kHotKey);
  EXPECT_EQ(view.hotKeyOpenedWith, 0);
  EXPECT_EQ(view.right[2][CSelectorRightList::kHotKey], "");
  view.hotKeyAnswer = 0x0674;
  logic.OnButton(AssignmentsLogic::kHotKey);
  EXPECT_EQ(view.right[2][CSelectorRightList::kHotKey], "Ctrl+Shift+F5");
  // The split marker before the call notification; then no second one.
  EXPECT_TRUE(view.Enabled(AssignmentsLogic::kSplitScreen));
  logic.OnButton(AssignmentsLogic::kSplitScreen);
  EXPECT_FALSE(view.Enabled(AssignmentsLogic::kSplitScreen));
  EXPECT_EQ(logic.CurrentRightRow(), 3);
  logic.OnRightRowSelected(6);
  logic.OnButton(AssignmentsLogic::kAlwaysOn);
  EXPECT_EQ(view.right[6][CSelectorRightList::kAlwaysOn], "Yes (Visible)");
  // A click on the current row leaves none; Remove makes the next row current.
  logic.OnRightRowClicked(6);
  EXPECT_EQ(view.rightSelected, -1);
  EXPECT_FALSE(view.Enabled(AssignmentsLogic::kRemove));
  logic.OnRightRowSelected(0);
  logic.OnButton(AssignmentsLogic::kRemove);
  EXPECT_EQ(logic.CurrentRightRow(), 0);
  EXPECT_EQ(view.RightNames(),
            (std::vector<std::string>{":SPACER", "-----------------:SPLIT SCREEN", ":CALL NOTIFICATION",
                                      "Desk Two:Talk Only", "Wire:Listen Only", "Line One:Split Talk/Listen"}));
  view.perRow = "4";
  view.latchCheck = true;
  const auto sentRows = view.right;
  Ok(*window);

  // Read back: the same rows, split and header.
  auto again = Open(0);
  EXPECT_EQ(again->view.right, sentRows);
  EXPECT_EQ(again->view.right[1][0], "-----------------");
  EXPECT_EQ(again->view.perRow, "4");
  EXPECT_TRUE(again->view.latchCheck);
  std::size_t size = 0;
  const tagSelectorAssignments* block = m_console.store.GetSelectorBlock(0, size);
  EXPECT_EQ(size, 28u + 10u * 5u);
  EXPECT_EQ(block->splitScreenPosition, 1);
  EXPECT_EQ(block->entries[1].hotkey, 0x0674);
  // A new entry gets latch disable from the header's check.
  ActivateLeft(*again, 10010);
  again->logic->OnButton(AssignmentsLogic::kTalkOnly);
  EXPECT_EQ(again->view.right.back()[CSelectorRightList::kLatchable], "No");
  // Selectors per row below 1: a message, and the window stays open for
  // correction with nothing sent; the corrected count goes with the new entry.
  again->view.perRow = "0";
  again->logic->OnOk();
  EXPECT_EQ(again->view.messages, std::vector<std::string>{kSelectorsPerRowText});
  EXPECT_EQ(again->view.perRowFocused, 1) << "the refused count takes the focus";
  EXPECT_EQ(again->view.ended, -1);
  EXPECT_FALSE(m_console.session.HasUnsentMessages());
  again->view.perRow = "5";
  Ok(*again);
  auto third = Open(0);
  EXPECT_EQ(third->view.perRow, "5");
  EXPECT_EQ(third->view.right.size(), 7u);
  third->logic->OnCancel();
  EXPECT_EQ(third->view.ended, 0);
}

TEST_F(SelectorAssignmentsAgainstCrossbar, APortlinkClientKeepsItsEventAndALostLinkEndsTheWindow) {
  auto window = Open(6);
  EXPECT_FALSE(window->view.shown[AssignmentsLogic::kSplitScreen]);
  EXPECT_EQ(window->view.activationItems.size(), 5u);
  for (int id : {AssignmentsLogic::kPerRowLabel, AssignmentsLogic::kPerRow, AssignmentsLogic::kDefaultLatchDisable,
                 AssignmentsLogic::kDetailLabel, AssignmentsLogic::kDetail})
    EXPECT_FALSE(window->view.Enabled(id)) << id;
  EXPECT_TRUE(window->view.Enabled(AssignmentsLogic::kActivation));
  window->view.activation = kOnLogicInputActivation;
  Ok(*window);

  auto again = Open(6);
  EXPECT_EQ(again->view.activation, kOnLogicInputActivation);
  std::uint8_t event = 0;
  std::int16_t label = 0;
  (void)m_console.store.GetSelectorActivation(6, event, label);
  EXPECT_EQ(event, kOnLogicInputActivation);
  EXPECT_EQ(label, -1);

  again->logic->OnLinkTimer();
  EXPECT_EQ(again->view.ended, -1);
  m_console.session.Logout();
  again->logic->OnLinkTimer();
  EXPECT_EQ(again->view.ended, 0);
}

TEST_F(SelectorAssignmentsAgainstCrossbar, DuplicateWithCancelAndOkAndAFullBlock) {
  // Client 1 gets 1,100 entries; the 1,101st is refused with a message.
  auto source = Open(1);
  ActivateLeft(*source, 10003);
  for (int i = 0; i < kMaxSelectors; ++i) source->logic->OnButton(AssignmentsLogic::kTalkOnly);
  EXPECT_TRUE(source->view.messages.empty());
  source->logic->OnButton(AssignmentsLogic::kTalkOnly);
  EXPECT_EQ(source->view.messages, (std::vector<std::string>{kTooManySelectorsText}));
  ASSERT_EQ(source->view.right.size(), static_cast<std::size_t>(kMaxSelectors));
  const auto sourceRows = source->view.right;
  Ok(*source);

  // Client 0 duplicates them, then cancels: the server still holds its own block.
  auto target = Open(0);
  const auto ownRows = target->view.right;
  ActivateLeft(*target, 10002);
  ASSERT_TRUE(target->view.Enabled(AssignmentsLogic::kDuplicate));
  target->logic->OnButton(AssignmentsLogic::kDuplicate);
  EXPECT_EQ(target->logic->GetLoadState(), AssignmentsLogic::LoadState::DuplicateAsked);
  for (int id : {AssignmentsLogic::kSplitTalkListen, AssignmentsLogic::kTalkOnly, AssignmentsLogic::kListenOnly,
                 AssignmentsLogic::kClear, AssignmentsLogic::kDuplicate})
    EXPECT_FALSE(target->view.Enabled(id)) << id;
  ASSERT_TRUE(m_console.Pump([&] { return target->logic->GetLoadState() == AssignmentsLogic::LoadState::Loaded; }));
  EXPECT_EQ(target->view.right, sourceRows);
  EXPECT_TRUE(target->view.Enabled(AssignmentsLogic::kClear));
  EXPECT_TRUE(target->view.Enabled(AssignmentsLogic::kTalkOnly));
  target->logic->OnCancel();
  EXPECT_EQ(Open(0)->view.right, ownRows);

  // Duplicate and OK: client 0 holds the 1,100 entries.
  auto copy = Open(0);
  ActivateLeft(*copy, 10002);
  copy->logic->OnButton(AssignmentsLogic::kDuplicate);
  ASSERT_TRUE(m_console.Pump([&] { return copy->logic->GetLoadState() == AssignmentsLogic::LoadState::Loaded; }));
  Ok(*copy);
  auto read = Open(0);
  EXPECT_EQ(read->view.right, sourceRows);
  std::size_t size = 0;
  (void)m_console.store.GetSelectorBlock(0, size);
  EXPECT_EQ(size, 28u + 10u * kMaxSelectors);
}

}  // namespace
}  // namespace orun
