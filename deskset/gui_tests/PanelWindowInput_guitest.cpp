// The real panel window driven through the virtual display's pointer: the
// window and selector menus open without a toolkit assertion, a stored
// status line leaves the panel drawn and clickable, and the keys send what
// they show: the group push-to-talk microphone key, the reveal key both
// ways, the middle of the chosen split key. Compact then expand by the key
// B and a window menu item chosen are the real program's, driven through
// XTest in the deskset_panel system test.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "client/wx/CStatusWindow.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/gui_tests/PanelWindowRig.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
constexpr int kFirst = CPanelKeyView::kFunctionKeys;
constexpr int kStatisticsKey = 7;
constexpr int kMicrophoneKey = 3;
constexpr int kPartyLineKey = 13;
constexpr int kRevealKey = 17;

// Bob (client 5, online) on a split key; Carol (client 6, offline) after him.
void StoreBobAndCarol(test::CPanelWindowRig& rig) {
  test::StoreLabel(rig.tables, 10002, 0, 0, 0, 5, 50, "Bob");
  test::StoreLabel(rig.tables, 10003, 0, 0, 0, 6, 50, "Carol");
  rig.tables.RebuildIndexTables();
  rig.session.sets.SetBit(PanelBitSet::ClientConnectionState, 5);
  test::StoreEntries(rig.tables, {{10002, 3}, {10003, 3}});
}

TEST(PanelWindowInput, WindowAndSelectorMenusOpenWithoutToolkitAssertions) {
  test::CPanelWindowRig rig;
  StoreBobAndCarol(rig);
  rig.EnableButtons(0);
  CDesksetDlg& panel = rig.Start();
  // Each menu is read when it opens and closed with Escape, as an operator would.
  std::vector<Strings> menus;
  bool open = false;
  panel.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() == nullptr || open) return;
    open = true;
    Strings items;
    for (const wxMenuItem* item : event.GetMenu()->GetMenuItems()) items.push_back(item->GetItemLabelText().utf8_string());
    menus.push_back(items);
  });
  panel.Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
    event.Skip();
    open = false;
  });
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (open) test::Shell("xdotool key Escape");
  });
  closer.Start(200);
  for (const int key : {8, kFirst}) {
    const wxPoint p = rig.KeyCentre(key);
    test::MovePointer(p.x, p.y);
    test::Shell("xdotool click 3");
    ASSERT_TRUE(test::PumpUntil([&] { return menus.size() == (key == 8 ? 1u : 2u) && !open; })) << "key " << key;
  }
  closer.Stop();
  EXPECT_EQ(menus[0].front(), "Restore");
  EXPECT_EQ(menus[0].back(), "About ...");
  EXPECT_EQ(menus[1].front(), "Selector Volume +");
  EXPECT_EQ(menus[1].back(), "Disconnect");
}

TEST(PanelWindowInput, AStoredStatusLineLeavesThePanelDrawnAndClickable) {
  test::CPanelWindowRig rig;
  StoreBobAndCarol(rig);
  rig.EnableButtons(0);
  rig.profile->SetDisplayStatusWindow(true);
  CDesksetDlg& panel = rig.Start();
  ASSERT_TRUE(panel.IsStatusLineShown());
  const SkinRect keys = panel.ClientRect();
  const wxWindow* status = panel.FindWindow(1013);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetRect(), wxRect(0, keys.bottom, keys.Width(), CStatusWindow::kHeight));
  test::PumpFor(300);
  const wxImage shot = test::ScreenImageOf(panel);
  test::SaveGuiImage(shot, "panel-with-status-line.png");
  EXPECT_FALSE(test::IsUniform(shot.GetSubImage(wxRect(0, 0, keys.Width(), keys.Height())))) << "the keys are not drawn";
  rig.ClickKey(kStatisticsKey);
  EXPECT_TRUE(test::PumpUntil([&] { return rig.windowSession.statisticsOpen; })) << "the statistics key took no click";
}

TEST(PanelWindowInput, APanelWiderThanItsScreenWrapsItsRowsAndKeepsCloseAndLogoutOnIt) {
  test::CPanelWindowRig rig;
  StoreBobAndCarol(rig);
  rig.EnableButtons(0);
  // More selectors a row than any screen the tests run on holds.
  rig.tables.SetSelectorsPerRow(0, 40);
  CDesksetDlg& panel = rig.Start();
  const wxRect screen(wxGetDisplaySize());
  EXPECT_TRUE(test::PumpUntil([&] { return screen.Contains(panel.GetScreenRect()); }))
      << "the panel is " << panel.GetScreenRect().width << " wide on a screen " << screen.width << " wide";
  constexpr int kCloseKey = 2, kLogoutKey = 9;
  for (const int key : {kCloseKey, kLogoutKey}) {
    EXPECT_TRUE(screen.Contains(rig.KeyCentre(key))) << "key " << key << " is off the screen";
  }
  test::PhotographWindow(panel, "panel-wider-than-its-screen.png");
  // The user's count is what is stored, not the row the screen allowed.
  EXPECT_EQ(rig.tables.GetSelectorsPerRow(0), 40);
  rig.ClickKey(kStatisticsKey);
  EXPECT_TRUE(test::PumpUntil([&] { return rig.windowSession.statisticsOpen; })) << "the statistics key took no click";
}

TEST(PanelWindowInput, GroupPushToTalkMicrophoneKeyTalksToTheLatchedSelectorsWhileHeld) {
  test::CPanelWindowRig rig;
  StoreBobAndCarol(rig);
  rig.EnableButtons(0);
  DesksetDlgOptions options;
  options.groupPtt = true;
  rig.windowSession.audioStarts = true;
  CDesksetDlg& panel = rig.Start(options);
  ASSERT_TRUE(panel.Keys().Key(kMicrophoneKey).IsShown());
  const Strings talk = {"5000 12 27 00 00", "5002 12 27 00 00"};
  const Strings off = {"5001 12 27 00 00", "5003 12 27 00 00"};
  // A click and a hold of 1.5 s both talk while the key is down.
  for (const int holdMs : {0, 1500}) {
    SCOPED_TRACE(holdMs);
    // Bob's key latches both parts (a quick click on each) and sends nothing.
    const SkinRect& r = panel.Keys().Key(kFirst).ClientRect();
    for (const int x : {r.left + r.Width() / 4, r.right - r.Width() / 4}) {
      const wxPoint p = panel.ClientToScreen(wxPoint(x, (r.top + r.bottom) / 2));
      test::Click(p.x, p.y);
    }
    test::PumpFor(300);
    EXPECT_TRUE(rig.session.TakeRequests().empty());
    rig.PressKey(kMicrophoneKey);
    EXPECT_EQ(rig.TakeRequestsWhen(2), talk);
    EXPECT_TRUE(rig.audio.streaming);
    if (holdMs > 0) test::PhotographWindow(panel, "panel-group-push-to-talk-held.png");
    test::PumpFor(static_cast<std::uint64_t>(holdMs));
    EXPECT_TRUE(rig.session.requests.empty()) << "talking while held";
    rig.ReleaseKey(kMicrophoneKey);
    EXPECT_EQ(rig.TakeRequestsWhen(2), off);
    EXPECT_FALSE(rig.audio.streaming);
  }
}

TEST(PanelWindowInput, RevealKeyShowsAndHidesDisabledSelectors) {
  test::CPanelWindowRig rig;
  StoreBobAndCarol(rig);
  rig.EnableButtons(1 << 4, true);
  CDesksetDlg& panel = rig.Start();
  CSkinButton& carol = panel.Keys().Key(kFirst + 1);
  ASSERT_FALSE(panel.Keys().Key(kRevealKey).IsHidden());
  ASSERT_TRUE(carol.IsHidden()) << "offline and disabled selectors hidden";
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    rig.ClickKey(kRevealKey);
    EXPECT_TRUE(test::PumpUntil([&] { return carol.IsHidden() != shown; }));
    const Strings sent = rig.TakeRequestsWhen(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 5), "2004 ") << "the client's options";
  }
}

TEST(PanelWindowInput, MiddleOfTheChosenSplitKeyEndsPartyLineEditing) {
  test::CPanelWindowRig rig;
  test::StoreLabel(rig.tables, 10001, 0, 0, 1, 1, 0, "Crew");  // a party line
  test::StoreLabel(rig.tables, 10002, 0, 0, 0, 5, 50, "Gate");
  rig.tables.RebuildIndexTables();
  rig.session.sets.SetBit(PanelBitSet::ClientConnectionState, 5);
  test::StoreEntries(rig.tables, {{10001, 3}, {10002, 3}});
  rig.EnableButtons(1 << 0);
  CDesksetDlg& panel = rig.Start();
  ASSERT_EQ(panel.Keys().Key(kFirst).PartCount(), 2) << "a split key";

  rig.ClickKey(kPartyLineKey);
  ASSERT_TRUE(test::PumpUntil([&] { return panel.Mode() == 1; }));
  rig.ClickKey(kFirst);
  EXPECT_EQ(rig.TakeRequestsWhen(1), Strings{"6023 p10001"});
  ASSERT_EQ(panel.Mode(), 2);
  rig.membership.buffer = {0x11, 0x27, 0x01, 0x00, 0x05, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0};
  panel.PostCommand(panel::kPartyLineMembership, 0);
  test::PumpFor(100);
  rig.ClickKey(kFirst);
  EXPECT_EQ(rig.TakeRequestsWhen(1), Strings{"6025 p10001 11 27 01 00 05 00 03 00 00 00 00 00 00 00"});
  EXPECT_TRUE(test::PumpUntil([&] { return panel.Mode() == 0; }));
}

}  // namespace
}  // namespace orun
