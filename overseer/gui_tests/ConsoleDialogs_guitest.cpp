// The rest of Overseer's windows as real windows on a virtual display, each
// over a console session logged in to a real Crossbar as the program opens
// it: the configuration lists and their edit windows, the settings, the
// debug filter, the reports list, the connection and login windows. Each
// is photographed, which holds its layout whole and its last row of
// controls under the real pointer; what their controls do is the logic's
// own tests and the real program's, driven through XTest in the system
// tests.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/link/CLink.h"
#include "overseer/CConsoleConfigurationLink.h"
#include "overseer/CConsoleDialogSession.h"
#include "overseer/CConsoleRequests.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/CGroupConfigurationEditLogic.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/wx/CGroupConfigurationDlg.h"
#include "overseer/wx/CGroupConfigurationEditDlg.h"
#include "overseer/wx/CGroupConfigurationMembershipDlg.h"
#include "overseer/wx/CRemoteConfigurationDlg.h"
#include "overseer/wx/CRemoteConfigurationEditDlg.h"
#include "overseer/wx/CSystemSettingsDlg.h"
#include "overseer/wx/CUserInterfaceSettingsDlg.h"
#include "overseer/wx/CWxClientConfigurationEditDlg.h"
#include "overseer/wx/CWxConsoleConnectionDialog.h"
#include "overseer/wx/CWxConsoleLoginDialog.h"
#include "overseer/wx/CWxDebugFilterDialog.h"
#include "overseer/wx/CWxReportsDialog.h"
#include "platform/wx/CWxClientAreas.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

const char kSystem[] =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\n"
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n";

constexpr int kDesk = 10001;
constexpr int kPartyLine = 10010;

// What the windows are opened over, as the program has it logged in, with
// the program's wake-ups as a timer that runs in every loop.
struct CLoggedIn {
  CLoggedIn() {
    pump.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { console.session.ProcessMessages(); });
    pump.Start(20);
  }
  ~CLoggedIn() {
    pump.Stop();
    test::PumpFor(50);
    CLink::ShutdownLinks();
  }
  CLoggedIn(const CLoggedIn&) = delete;
  CLoggedIn& operator=(const CLoggedIn&) = delete;

  test::CTempFolder folder;
  test::CCrossbar crossbar{folder, "crossbar", kSystem};
  test::CConsole console{"Gui", crossbar.port};
  CConsoleDialogSession dialogs{console.session};
  CConsoleRequests requests{console.session};
  CConsoleViewLink views{console.session};
  CConsoleConfigurationLink configuration{console.session};
  wxTimer pump;
};

struct WindowCase {
  const char* picture;
  std::function<wxDialog*(CLoggedIn&, wxWindow*)> open;
};

const std::vector<WindowCase>& Windows() {
  static const std::vector<WindowCase> windows = {
      {"overseer-group-configuration.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CGroupConfigurationDlg(main, in.console.store, in.dialogs, in.console.settings);
       }},
      {"overseer-group-edit.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CGroupConfigurationEditDlg(main, in.console.store, in.dialogs, in.console.settings,
                                               CGroupConfigurationEditLogic::kNewGroup);
       }},
      {"overseer-group-membership.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CGroupConfigurationMembershipDlg(main, in.console.store, in.dialogs, in.console.settings,
                                                     kPartyLine);
       }},
      {"overseer-remote-configuration.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CRemoteConfigurationDlg(main, in.console.store, in.dialogs, in.console.settings);
       }},
      {"overseer-remote-edit.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CRemoteConfigurationEditDlg(main, in.console.store, in.dialogs, in.console.settings, kDesk);
       }},
      {"overseer-system-settings.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CSystemSettingsDlg(main, in.console.store, in.requests, in.console.settings,
                                       in.console.session.GetTrunkingKind(), false);
       }},
      {"overseer-user-interface-settings.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CUserInterfaceSettingsDlg(main, in.console.store, in.requests);
       }},
      {"overseer-client-edit.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CWxClientConfigurationEditDlg(main, in.configuration, in.console.store, kDesk, -1);
       }},
      {"overseer-debug-filter.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CWxDebugFilterDialog(main, in.views, in.console.store, in.console.settings);
       }},
      {"overseer-reports.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CWxReportsDialog(main, in.views, in.console.store, in.console.settings);
       }},
      {"overseer-connection.png",
       [](CLoggedIn& in, wxWindow* main) {
         return new CWxConsoleConnectionDialog(main, in.console.settings, false);
       }},
      {"overseer-login.png",
       [](CLoggedIn& in, wxWindow*) {
         return new CWxConsoleLoginDialog(in.console.session, in.console.settings, false, false);
       }},
  };
  return windows;
}

TEST(ConsoleWindows, EachWindowShowsItsWholeLayoutOverALoggedInSession) {
  CLoggedIn in;
  ASSERT_EQ(in.console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << in.crossbar.process.LogTail();
  // A stand-in for the main window the program opens them over.
  auto* main = new wxDialog(nullptr, wxID_ANY, "Overseer", wxPoint(0, 0), wxSize(300, 200));
  main->Show();
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.picture);
    wxDialog* dialog = window.open(in, main);
    dialog->CentreOnParent();
    dialog->Show();
    test::PumpFor(300);
    test::PhotographWindow(*dialog, window.picture);
    dialog->Destroy();
    test::PumpFor(50);
  }
  main->Destroy();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
