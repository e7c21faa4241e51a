// Overseer's live views as real windows on a virtual display, opened the
// way the main window's buttons open them, over a console session logged in
// to a real Crossbar: what each shows from the server's data (the activity
// log's file, the debug log, the client statistics with a station on line,
// the SIP registrations, the command files found in the command folder).
// Each is photographed; a main window that goes (a logout) takes the views
// still open with it. Input to the views (their buttons, check boxes, keys
// and the debug filter windows) is the real program's, driven through XTest
// in the overseer_live_views system test.
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/wx/CWxClientAreas.h"
#include "common/link/CLink.h"
#include "overseer/CCommandFiles.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/wx/CWxClientStatisticsDialog.h"
#include "overseer/wx/CWxCommandFilesDialog.h"
#include "overseer/wx/CWxConsoleMainDialog.h"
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

// The view the information windows open for button id, the only one of its
// class besides those in before.
template <class View>
View* OpenView(CWxInformationWindows& views, wxWindow& main, int id, std::vector<int>& closed) {
  std::vector<wxWindow*> before;
  for (wxWindow* window : wxTopLevelWindows)
    if (dynamic_cast<View*>(window) != nullptr) before.push_back(window);
  views.Open(id, &main, [&closed](int button) { closed.push_back(button); });
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* view = dynamic_cast<View*>(window);
        view != nullptr && std::find(before.begin(), before.end(), window) == before.end())
      return view;
  return nullptr;
}

std::string ActivityLogText(const std::string& dataFolder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder + "/Activity Logs", error)) {
    const std::optional<std::string> bytes = ReadWholeFile(entry.path().string());
    if (bytes && bytes->size() >= 2) return Utf16ToUtf8(LeBytesToUtf16(bytes->substr(2)));
  }
  return {};
}

TEST(LiveViewsWindows, EachViewShowsTheServersDataAndGoesWithTheMainWindow) {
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
  std::vector<int> closed;

  // The activity log: the file's text, read-only.
  auto* activity = OpenView<CWxLogViewDialog>(views, *main, L::kActivityLog, closed);
  ASSERT_NE(activity, nullptr);
  std::string file;
  ASSERT_TRUE(test::PumpUntil([&] {
    file = ActivityLogText(crossbar.DataFolder());
    return !file.empty() && activity->Pane().GetText().utf8_string() == file;
  })) << activity->Pane().GetText().utf8_string();
  EXPECT_TRUE(activity->Pane().GetReadOnly());
  test::PhotographWindow(*activity, "overseer-activity-log.png");

  // The debug log: crossbar's lines.
  auto* debug = OpenView<CWxLogViewDialog>(views, *main, L::kDebugLog, closed);
  ASSERT_NE(debug, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return debug->Pane().GetLength() > 0; }));
  test::PhotographWindow(*debug, "overseer-debug-log.png");

  // The client statistics: the station's row on line, in the on-line colour.
  auto* statistics = OpenView<CWxClientStatisticsDialog>(views, *main, L::kClientStatistics, closed);
  ASSERT_NE(statistics, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] {
    return statistics->List().GetItemCount() == 1 && statistics->List().GetItemText(0, 2) == "On-Line";
  })) << station.LogTail();
  EXPECT_EQ(statistics->List().GetColumnCount(), 26);  // "/Debug": the five extra columns
  EXPECT_EQ(statistics->List().GetItemTextColour(0), wxColour(0, 100, 0));
  test::PhotographWindow(*statistics, "overseer-client-statistics.png");

  // The SIP registrations: the server's table is empty.
  auto* sip = OpenView<CWxSipRegistrationsDialog>(views, *main, L::kSipRegistrations, closed);
  ASSERT_NE(sip, nullptr);
  test::PumpFor(1500);
  EXPECT_EQ(sip->List().GetItemCount(), 0);
  test::PhotographWindow(*sip, "overseer-sip-registrations.png");

  // The command files: found by the information windows' timer, listed with their states.
  ASSERT_TRUE(views.Has(L::kCommandFiles));
  auto* commandView = OpenView<CWxCommandFilesDialog>(views, *main, L::kCommandFiles, closed);
  ASSERT_NE(commandView, nullptr);
  ASSERT_TRUE(test::PumpUntil([&] { return commandView->List().GetItemCount() == 2; }));
  for (long row = 0; row < 2; ++row) {
    const wxString status = commandView->List().GetItemText(row, 3);
    EXPECT_EQ(status, commandView->List().GetItemText(row, 0) == "broken.txt" ? "Format or ID error in line 1" : "Pending");
  }
  test::PhotographWindow(*commandView, "overseer-command-files.png");

  // The main window goes (a logout) with every view still open: the views go
  // with it, and their closing no longer reaches it.
  main->Destroy();
  test::PumpFor(200);
  EXPECT_EQ(FindTopLevel<CWxLogViewDialog>(), nullptr);
  EXPECT_EQ(FindTopLevel<CWxClientStatisticsDialog>(), nullptr);
  EXPECT_EQ(FindTopLevel<CWxSipRegistrationsDialog>(), nullptr);
  EXPECT_EQ(FindTopLevel<CWxCommandFilesDialog>(), nullptr);
  EXPECT_TRUE(closed.empty());
  console.session.Logout();
  CLink::ShutdownLinks();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
