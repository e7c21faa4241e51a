// The real panel window's own services on a recording session: the client's
// split-screen position makes the companion window as the panel refresh
// runs, a hot key of a selector only the companion shows reaches the
// companion's key through the main window's queue, the panel report stays
// the main window's, and a new configuration without the position ends the
// companion.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/PanelReport.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/SelectorFixture.h"
#include "deskset/wx/CDesksetDlg.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
constexpr int kF5 = 0x74;

int TopLevelWindows() { return static_cast<int>(wxTopLevelWindows.GetCount()); }

TEST(PanelCompanion, TheSplitScreenPositionMakesAndEndsTheCompanionWhichTakesItsHotKeys) {
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  profile.SetAlwaysOnTop(false);
  profile.SetDisplayStatusWindow(false);
  std::vector<std::string> log;
  test::CFakePanelWindowSession windowSession(&log);
  windowSession.audioStarts = false;
  test::CRecordingSelectorSession session;
  test::CFakeAudioSwitch audio;
  CClientConfigurationData tables;
  test::CFakeKeyGrabber grabber;
  CHotKeyHook hook(grabber);
  test::StoreLabel(tables, 10000, 0, 0, 0, 0, 10, "Alice");
  test::StoreLabel(tables, 10001, 0, 0, 0, 1, 10, "Bob");
  test::StoreLabel(tables, 10002, 0, 0, 0, 2, 10, "Carol");
  for (int client : {0, 1, 2}) session.sets.SetBit(PanelBitSet::ClientConnectionState, client);
  // Bob in the main window, Carol (Ctrl+F5) from the split-screen position on.
  test::StoreEntries(tables, {{10001, 1}, {10002, 3, 0, 0x200 | kF5}}, 1);
  DesksetDlgOptions options;
  options.dataFolder = temp.Path();
  const PanelServiceSources sources{&session, &audio, &tables, &hook, nullptr};
  const std::string report = temp / "panel-report.txt";
  setenv(kPanelReportVariable, report.c_str(), 1);

  const int windowsBefore = TopLevelWindows();
  CDesksetDlg panel(nullptr, {windowSession, profile, nullptr, sources, options});
  ASSERT_TRUE(panel.Start());
  EXPECT_TRUE(panel.HasCompanion());
  EXPECT_EQ(TopLevelWindows(), windowsBefore + 2);
  test::PumpFor(300);
  EXPECT_EQ(panel.Keys().Key(CPanelKeyView::kFunctionKeys).Legend(0), "       Bob       ");
  EXPECT_TRUE(panel.Keys().Key(CPanelKeyView::kFunctionKeys + 1).IsHidden()) << "Carol is the companion's";
  const std::string reported = ReadWholeFile(report).value_or("");
  EXPECT_NE(reported.find("\"       Bob       \""), std::string::npos) << reported;
  EXPECT_EQ(reported.find("Carol"), std::string::npos) << "the companion's keys are not the report's";
  ASSERT_EQ(grabber.grabs, (std::vector<test::CFakeKeyGrabber::Grabbed>{{kF5, {.ctrl = true}}}));
  ASSERT_NE(grabber.listener, nullptr);

  grabber.listener->OnGrabbedKey(kF5, true, {.ctrl = true});
  grabber.listener->OnGrabbedKey(kF5, false, {});
  EXPECT_TRUE(test::PumpUntil([&] { return !session.requests.empty(); }));
  EXPECT_EQ(session.TakeRequests(), (Strings{"5000 12 27 00 00"})) << "the companion's key latched Carol's talk";

  // New assignments without the position: the companion goes.
  test::StoreEntries(tables, {{10001, 1}, {10002, 3, 0, 0x200 | kF5}}, 0);
  panel.PostCommand(panel::kConfigurationChange, 0);
  EXPECT_TRUE(test::PumpUntil([&] { return !panel.HasCompanion() && TopLevelWindows() == windowsBefore + 1; }));
  EXPECT_EQ(panel.Keys().Key(CPanelKeyView::kFunctionKeys + 1).Legend(0), "       Carol       ");

  panel.Logic().OnDestroy();
  unsetenv(kPanelReportVariable);
  EXPECT_EQ(grabber.listener, nullptr);
}

}  // namespace
}  // namespace orun
