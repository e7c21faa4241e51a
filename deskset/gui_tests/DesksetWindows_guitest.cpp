// Deskset's window loop with its real windows and a fake session: the first
// login dialog logs in at once, the panel stand-in opens, and a stop request
// (what SIGTERM posts) closes it as its close box does: the session is
// logged out and the loop ends.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "deskset/tests/FakeLoginDialogParts.h"
#include "deskset/wx/CWxDesksetWindows.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

TEST(DesksetWindows, AStopRequestClosesThePanelWhichLogsOutAndEndsTheLoop) {
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  profile.SetServerIPAddress("127.0.0.1");
  profile.SetLoginCredentials("alice", "pw");
  profile.SetAutomaticLogin(true);
  profile.SetAlwaysOnTop(false);
  test::CFakeLoginSession session;
  session.nextProgress = LoginAttemptProgress::LoggedIn;
  test::CFakeConfigurationDialog configuration;
  test::CFakePowerControl power;
  int logouts = 0;
  CWxDesksetWindows windows({session, profile, configuration, power}, false, [&] { ++logouts; });

  // Timers fire only inside a modal loop: the panel's, as the dialog logged in at once.
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxTopLevelWindows.IsEmpty() || !wxTopLevelWindows.GetFirst()->GetData()->IsShownOnScreen()) return;
    watch.Stop();
    test::PumpFor(200);
    test::PhotographWindow(*wxTopLevelWindows.GetFirst()->GetData(), "panel-stand-in.png");
    windows.RequestStop();
  });
  watch.Start(50);
  RunDesksetLoop(windows);
  watch.Stop();
  EXPECT_EQ(session.logins, (std::vector<std::string>{"alice/pw"}));
  EXPECT_EQ(logouts, 1);
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
}

}  // namespace
}  // namespace orun
