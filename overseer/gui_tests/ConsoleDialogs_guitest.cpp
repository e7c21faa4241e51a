// The rest of Overseer's windows as real windows on a virtual display, each
// over a console session logged in to a real Crossbar and run modally as the
// program runs it: the configuration lists and their edit windows, the
// settings, the debug filter, the reports list, the connection and login
// windows. Each is photographed, which holds its layout whole and its last
// row of controls under the real pointer; a kept place and size is taken on
// opening and kept on closing; the lists show their cells whole. What their controls do is the logic's own
// tests and the real program's, driven through XTest in the system tests.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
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
    "[radio1]\nLABEL_ID = 10002\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 1\nLABEL_TYPE = PTX_TWO_WAY_RADIO_INTEFACE\n"
    "SELECTOR_NAME = \"Radio One\"\nSELECTOR = pl1\n"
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

// Runs a window modally as the program does (run: its own Run, or
// ShowModal where the program calls that), and while it is up calls
// whileOpen, then ends it as Cancel would.
template <typename Dialog, typename Run>
void RunOpen(Dialog& dialog, Run run, const std::function<void(wxDialog&)>& whileOpen) {
  dialog.CallAfter([&dialog, &whileOpen] {
    test::PumpFor(300);
    whileOpen(dialog);
    dialog.EndModal(wxID_CANCEL);
  });
  (void)run(dialog);
}

template <typename Dialog>
auto OwnRun() {
  return [](Dialog& dialog) { return dialog.Run(); };
}
template <typename Dialog>
auto ShowModal() {
  return [](Dialog& dialog) { return dialog.ShowModal(); };
}

using WhileOpen = std::function<void(wxDialog&)>;

// The report lists inside window, at any depth.
void FindLists(wxWindow& window, std::vector<wxListCtrl*>& lists) {
  for (wxWindow* child : window.GetChildren()) {
    if (auto* list = wxDynamicCast(child, wxListCtrl)) lists.push_back(list);
    FindLists(*child, lists);
  }
}

int RowsShown(wxWindow& window) {
  std::vector<wxListCtrl*> lists;
  FindLists(window, lists);
  int rows = 0;
  for (const wxListCtrl* list : lists) rows += list->GetItemCount();
  return rows;
}

// Every shown column of the window's lists is wider than each of its cells
// ("Orun Portlink: 2-Way Radio Interface", "Talk and Listen").
void ExpectCellsWhole(wxWindow& window) {
  std::vector<wxListCtrl*> lists;
  FindLists(window, lists);
  for (wxListCtrl* list : lists) {
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      const int width = list->GetColumnWidth(column);
      if (width == 0) continue;
      for (long row = 0; row < list->GetItemCount(); ++row) {
        const wxString cell = list->GetItemText(row, column);
        EXPECT_GT(width, list->GetTextExtent(cell).x) << "cut: " << cell;
      }
    }
  }
}

struct WindowCase {
  const char* picture;
  std::function<void(CLoggedIn&, wxWindow*, const WhileOpen&)> run;
};

const std::vector<WindowCase>& Windows() {
  static const std::vector<WindowCase> windows = {
      {"overseer-group-configuration.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CGroupConfigurationDlg dialog(main, in.console.store, in.dialogs, in.console.settings);
         RunOpen(dialog, OwnRun<CGroupConfigurationDlg>(), whileOpen);
       }},
      {"overseer-group-edit.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CGroupConfigurationEditDlg dialog(main, in.console.store, in.dialogs, in.console.settings,
                                           CGroupConfigurationEditLogic::kNewGroup);
         RunOpen(dialog, OwnRun<CGroupConfigurationEditDlg>(), whileOpen);
       }},
      {"overseer-group-membership.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CGroupConfigurationMembershipDlg dialog(main, in.console.store, in.dialogs, in.console.settings, kPartyLine);
         RunOpen(dialog, OwnRun<CGroupConfigurationMembershipDlg>(), whileOpen);
       }},
      {"overseer-remote-configuration.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CRemoteConfigurationDlg dialog(main, in.console.store, in.dialogs, in.console.settings);
         RunOpen(dialog, OwnRun<CRemoteConfigurationDlg>(), whileOpen);
       }},
      {"overseer-remote-edit.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CRemoteConfigurationEditDlg dialog(main, in.console.store, in.dialogs, in.console.settings, kDesk);
         RunOpen(dialog, OwnRun<CRemoteConfigurationEditDlg>(), whileOpen);
       }},
      {"overseer-system-settings.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CSystemSettingsDlg dialog(main, in.console.store, in.requests, in.console.settings,
                                   in.console.session.GetTrunkingKind(), false);
         RunOpen(dialog, OwnRun<CSystemSettingsDlg>(), whileOpen);
       }},
      {"overseer-user-interface-settings.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CUserInterfaceSettingsDlg dialog(main, in.console.store, in.requests);
         RunOpen(dialog, OwnRun<CUserInterfaceSettingsDlg>(), whileOpen);
       }},
      {"overseer-client-edit.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CWxClientConfigurationEditDlg dialog(main, in.configuration, in.console.store, kDesk, -1);
         RunOpen(dialog, OwnRun<CWxClientConfigurationEditDlg>(), whileOpen);
       }},
      {"overseer-debug-filter.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CWxDebugFilterDialog dialog(main, in.views, in.console.store, in.console.settings);
         RunOpen(dialog, ShowModal<CWxDebugFilterDialog>(), whileOpen);
       }},
      {"overseer-reports.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CWxReportsDialog dialog(main, in.views, in.console.store, in.console.settings);
         RunOpen(dialog, ShowModal<CWxReportsDialog>(), whileOpen);
       }},
      {"overseer-connection.png",
       [](CLoggedIn& in, wxWindow* main, const WhileOpen& whileOpen) {
         CWxConsoleConnectionDialog dialog(main, in.console.settings, false);
         RunOpen(dialog, ShowModal<CWxConsoleConnectionDialog>(), whileOpen);
       }},
      // Its own run logs in; here it is only shown.
      {"overseer-login.png",
       [](CLoggedIn& in, wxWindow*, const WhileOpen& whileOpen) {
         CWxConsoleLoginDialog dialog(in.console.session, in.console.settings, false, false);
         RunOpen(dialog, ShowModal<CWxConsoleLoginDialog>(), whileOpen);
       }},
  };
  return windows;
}

TEST(ConsoleWindows, EachWindowShowsItsWholeLayoutOverALoggedInSession) {
  CLoggedIn in;
  ASSERT_EQ(in.console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << in.crossbar.process.LogTail();
  // A place and client size kept from an earlier session: the window opens
  // there, under the window manager's frame, and keeps it when it closes.
  const WindowRect kept{60, 40, 60 + 900, 40 + 640};
  ASSERT_TRUE(in.console.settings.SetWindowPosition("GroupConfiguration", kept, true));
  // A stand-in for the main window the program opens them over, left
  // unshown: a user opens each with a click there, which brings it to the
  // front, while a window opened without one the window manager may keep
  // below the window that has the focus.
  auto* main = new wxDialog(nullptr, wxID_ANY, "Overseer", wxPoint(0, 0), wxSize(300, 200));
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.picture);
    window.run(in, main, [&](wxDialog& dialog) {
      if (std::string(window.picture) == "overseer-group-configuration.png") {
        const auto placed = [&] { return wxRect(dialog.GetPosition(), dialog.GetClientSize()); };
        EXPECT_TRUE(test::PumpUntil([&] { return placed() == wxRect(60, 40, 900, 640); }))
            << "at " << placed().x << "," << placed().y << " " << placed().width << "x" << placed().height;
      }
      const std::string picture = window.picture;
      // The group list, its members (as the server answers them: a desk
      // out, the radio in) and the remote labels.
      if (picture == "overseer-group-membership.png") {
        EXPECT_TRUE(test::PumpUntil([&] { return RowsShown(dialog) >= 2; })) << RowsShown(dialog) << " rows";
      }
      if (picture == "overseer-group-configuration.png" || picture == "overseer-group-membership.png" ||
          picture == "overseer-remote-configuration.png") {
        ExpectCellsWhole(dialog);
      }
      test::PhotographWindow(dialog, window.picture);
    });
    test::PumpFor(50);
  }
  const StoredWindowPosition saved = in.console.settings.GetWindowPosition("GroupConfiguration");
  EXPECT_EQ(saved.left.value_or(-1), kept.left);
  EXPECT_EQ(saved.top.value_or(-1), kept.top);
  EXPECT_EQ(saved.right.value_or(-1), kept.right);
  EXPECT_EQ(saved.bottom.value_or(-1), kept.bottom);
  main->Destroy();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
