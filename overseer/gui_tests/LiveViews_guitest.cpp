// Overseer's live views as real windows on a virtual display, opened by the
// main window's buttons over a console session logged in to a real Crossbar:
// the activity log shows the log file, the debug log and its filter window,
// the client statistics with a station on line, the SIP registrations, the
// command files found in the command folder.
// Each is photographed; closing one gives its button back.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/link/CLink.h"
#include "overseer/CCommandFiles.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/wx/CWxClientStatisticsDialog.h"
#include "overseer/wx/CWxCommandFilesDialog.h"
#include "overseer/wx/CWxConsoleMainDialog.h"
#include "overseer/wx/CWxDebugFilterDialog.h"
#include "overseer/wx/CWxInformationWindows.h"
#include "overseer/wx/CWxLogViewDialog.h"
#include "overseer/wx/CWxSipRegistrationsDialog.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

using L = CConsoleMainLogic;

const std::string kSystem =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\n";

template <class Window>
Window* FindTopLevel() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* found = dynamic_cast<Window*>(window); found != nullptr && !found->IsBeingDeleted()) return found;
  return nullptr;
}

void Click(wxWindow& parent, int id) {
  wxWindow* button = parent.FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->IsEnabled()) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

std::string ActivityLogText(const std::string& dataFolder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder + "/Activity Logs", error)) {
    const std::optional<std::string> bytes = ReadWholeFile(entry.path().string());
    if (bytes && bytes->size() >= 2) return Utf16ToUtf8(LeBytesToUtf16(bytes->substr(2)));
  }
  return {};
}

TEST(LiveViewsWindows, EachViewOpensFromTheMainWindowShowsTheServerAndClosesBack) {
  test::CTempFolder folder;
  test::CCrossbar crossbar(folder, "crossbar", kSystem);
  test::CConsole console("Gui", crossbar.port);
  console.session.SetWake([&console] { wxTheApp->CallAfter([&console] { console.session.ProcessMessages(); }); });
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
  const char* stationProgram = std::getenv("ORUN_STATION");
  ASSERT_NE(stationProgram, nullptr);
  test::CDaemonProcess station;
  station.Start({stationProgram, "--port", std::to_string(crossbar.port), "--name", "desk1", "--password", "one",
                 "--audio", "--audio-port", std::to_string(crossbar.audioPort), "--stay"},
                {}, folder / "station.log");

  const std::string commands = folder / "Command Files/";
  ASSERT_TRUE(CreateFolders(commands));
  ASSERT_TRUE(WriteFileAtomic(commands + "later.txt",
                              "DESCRIPTION: an hour from now\r\nTIME_RELATIVE: 1:0:0\r\n"
                              "BLOCKED_LISTEN: SET desk1 from desk1\r\n",
                              nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomic(commands + "broken.txt", "FILE_VERSION: 2\r\n", nullptr, 0600));
  CConsoleViewLink commandLink(console.session);
  CCommandFiles commandFiles(commands, commandLink, console.store);
  CWxInformationWindows views(console.session, console.store, console.settings, true, &commandFiles);
  auto* main = new CWxConsoleMainDialog(console.session, console.store, console.settings, ConsoleWindowOpeners{}, false,
                                        true, &views);
  main->Show();

  // The activity log: the file's text, read-only.
  Click(*main, L::kActivityLog);
  auto* activity = FindTopLevel<CWxLogViewDialog>();
  ASSERT_NE(activity, nullptr);
  EXPECT_FALSE(main->FindWindow(L::kActivityLog)->IsEnabled());
  std::string file;
  ASSERT_TRUE(test::PumpUntil([&] {
    file = ActivityLogText(crossbar.DataFolder());
    return !file.empty() && activity->Pane().GetText().utf8_string() == file;
  })) << activity->Pane().GetText().utf8_string();
  EXPECT_TRUE(activity->Pane().GetReadOnly());
  test::PhotographWindow(*activity, "overseer-activity-log.png");
  activity->Close();
  ASSERT_TRUE(test::PumpUntil([&] { return main->FindWindow(L::kActivityLog)->IsEnabled(); }));

  // The debug log and its filter window (modal: photographed from inside its loop).
  Click(*main, L::kDebugLog);
  auto* debug = FindTopLevel<CWxLogViewDialog>();
  ASSERT_NE(debug, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return debug->Pane().GetLength() > 0; }));
  test::PhotographWindow(*debug, "overseer-debug-log.png");
  bool filterShown = false;
  wxTheApp->CallAfter([&] {
    auto* filter = FindTopLevel<CWxDebugFilterDialog>();
    ASSERT_NE(filter, nullptr);
    filterShown = test::PumpUntil([&] { return filter->Logic().IsAnswered(); });
    // "Add": the edit window starts from "all" and its OK appends the row.
    const int rows = filter->List().GetItemCount();
    wxTheApp->CallAfter([&] {
      wxDialog* edit = nullptr;
      for (wxWindow* window : wxTopLevelWindows)
        if (window->GetLabel().Contains("Debug Filter Configuraton Add/Edit")) edit = dynamic_cast<wxDialog*>(window);
      ASSERT_NE(edit, nullptr);
      test::PhotographWindow(*edit, "overseer-debug-filter-edit.png");
      edit->EndModal(wxID_OK);
    });
    Click(*filter, CDebugFilterLogic::kAdd);
    EXPECT_EQ(filter->List().GetItemCount(), rows + 1);
    EXPECT_EQ(filter->List().GetItemText(rows, 0) + "|" + filter->List().GetItemText(rows, 1) + "|" +
                  filter->List().GetItemText(rows, 3) + "|" + filter->List().GetItemText(rows, 4),
              "DETAIL|All|ALL|ALL");
    test::PhotographWindow(*filter, "overseer-debug-filter.png");
    filter->EndModal(wxID_CANCEL);
  });
  Click(*debug, 1104);
  EXPECT_TRUE(filterShown);
  debug->Close();

  // The client statistics: the station's row on line, in the on-line colour.
  Click(*main, L::kClientStatistics);
  auto* statistics = FindTopLevel<CWxClientStatisticsDialog>();
  ASSERT_NE(statistics, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] {
    return statistics->List().GetItemCount() == 1 && statistics->List().GetItemText(0, 2) == "On-Line";
  })) << station.LogTail();
  EXPECT_EQ(statistics->List().GetColumnCount(), 26);  // "/Debug": the five extra columns
  EXPECT_EQ(statistics->List().GetItemTextColour(0), wxColour(0, 100, 0));
  test::PhotographWindow(*statistics, "overseer-client-statistics.png");

  // The SIP registrations: the server's table is empty.
  Click(*main, L::kSipRegistrations);
  auto* sip = FindTopLevel<CWxSipRegistrationsDialog>();
  ASSERT_NE(sip, nullptr);
  test::PumpFor(1500);
  EXPECT_EQ(sip->List().GetItemCount(), 0);
  test::PhotographWindow(*sip, "overseer-sip-registrations.png");

  // The command files: found by the window's timer, listed with their states.
  ASSERT_TRUE(main->FindWindow(L::kCommandFiles)->IsShown());
  Click(*main, L::kCommandFiles);
  auto* commandView = FindTopLevel<CWxCommandFilesDialog>();
  ASSERT_NE(commandView, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return commandView->List().GetItemCount() == 2; }));
  for (long row = 0; row < 2; ++row) {
    const wxString status = commandView->List().GetItemText(row, 3);
    EXPECT_EQ(status, commandView->List().GetItemText(row, 0) == "broken.txt" ? "Format or ID error in line 1" : "Pending");
  }
  test::PhotographWindow(*commandView, "overseer-command-files.png");
  commandView->Close();

  statistics->Close();
  ASSERT_TRUE(test::PumpUntil([&] { return main->FindWindow(L::kClientStatistics)->IsEnabled(); }));
  // The main window goes (a logout) with a view still open: the view goes with it.
  main->Destroy();
  test::PumpFor(100);
  EXPECT_EQ(FindTopLevel<CWxSipRegistrationsDialog>(), nullptr);
  (void)sip;
  test::PumpFor(100);
  console.session.Logout();
  CLink::ShutdownLinks();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests(argc, argv); }
