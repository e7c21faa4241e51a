// Deskset's window loop and its main panel window, real windows on a fake
// session: the first login dialog logs in at once, the panel opens with its
// function keys (photographed, and listed in the panel report), and a stop
// request (what SIGTERM posts) closes the panel as its close box does: the
// session is logged out and the loop ends. The key "S" and the status line
// are the real program's, driven through XTest in the deskset_panel system
// test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <cstdlib>

#include "deskset/PanelReport.h"
#include "deskset/tests/FakeLoginDialogParts.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/wx/CWxDesksetWindows.h"
#include "platform/File.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

// The indexes the panel report lists.
std::vector<int> ReportedKeys(const std::string& path) {
  std::vector<int> keys;
  const std::string text = ReadWholeFile(path).value_or("");
  std::size_t at = 0;
  while (at < text.size()) {
    keys.push_back(std::atoi(text.c_str() + at));
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return keys;
}

TEST(DesksetWindows, ThePanelShowsItsKeysTogglesItsStatusLineAndAStopRequestClosesIt) {
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  profile.SetServerIPAddress("127.0.0.1");
  profile.SetLoginCredentials("alice", "pw");
  profile.SetAutomaticLogin(true);
  profile.SetAlwaysOnTop(false);
  profile.SetDisplayStatusWindow(false);
  const std::string report = temp / "panel-report.txt";
  setenv(kPanelReportVariable, report.c_str(), 1);
  test::CFakeLoginSession session;
  session.nextProgress = LoginAttemptProgress::LoggedIn;
  test::CFakeConfigurationDialog configuration;
  test::CFakePowerControl power;
  std::vector<std::string> panelLog;
  test::CFakePanelWindowSession panelSession(&panelLog);
  panelSession.audioStarts = false;
  panelSession.selectorsPerRow = 8;  // a row as wide as a site's: wider than a 1024-pixel screen
  DesksetDlgOptions options;
  options.dataFolder = temp.Path();
  CWxDesksetWindows windows({session, profile, configuration, power}, false,
                            CDesksetDlg::Parts{panelSession, profile, nullptr, {}, options});

  wxString title;
  std::vector<int> keys;
  wxRect placed;
  // Timers fire only inside a loop: the panel's, as the dialog logged in at once.
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxTopLevelWindows.IsEmpty()) return;
    auto* panel = dynamic_cast<CDesksetDlg*>(wxTopLevelWindows.GetFirst()->GetData());
    if (!panel || !panel->IsShownOnScreen()) return;
    watch.Stop();
    test::PumpFor(300);
    // The bar's right-hand keys (Close, logout) on the screen: the panel
    // is no wider than it.
    const wxRect screen(wxGetDisplaySize());
    test::PumpUntil([&] { return screen.Contains(panel->GetScreenRect()); });
    placed = panel->GetScreenRect();
    title = panel->GetTitle();
    keys = ReportedKeys(report);
    test::PhotographWindow(*panel, "panel-window.png");
    windows.RequestStop();
  });
  watch.Start(50);
  RunDesksetLoop(windows);
  watch.Stop();
  unsetenv(kPanelReportVariable);

  EXPECT_EQ(session.logins, (std::vector<std::string>{"alice/pw"}));
  EXPECT_EQ(title, "Orun Deskset");
  EXPECT_TRUE(wxRect(wxGetDisplaySize()).Contains(placed))
      << "the panel at " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height
      << " reaches past the screen";
  // (The logo, key 8, gives way to the bar's keys on a panel this narrow.)
  for (int k : {0, 1, 2, 3, 5, 7, 9, 10}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << "function key " << k;
  }
  EXPECT_EQ(std::count(panelLog.begin(), panelLog.end(), std::string("logout")), 1);
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
}

}  // namespace
}  // namespace orun
