// Crossbar's real window under a virtual display: it opens, shows the
// server's start-up lines and lines appended later, and is photographed into
// the test's output folder with its About box, whose lines are the version
// and the maker's. Its menus and its closing question are the real
// program's, driven through XTest in the crossbar_window system test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "common/log/ActivityLog.h"
#include "crossbar/CCrossbarServer.h"
#include "crossbar/CLogPane.h"
#include "crossbar/CMainWindowLogic.h"
#include "crossbar/wx/CCrossbarAboutDlg.h"
#include "crossbar/wx/CCrossbarFrame.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/wx/CWxClientAreas.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

TEST(CrossbarWindow, OpensAndShowsItsLinesAndItsAboutBox) {
  test::CTempFolder temp;
  ApplicationTiming timing;
  timing.passMs = 10;
  CCrossbarServer server(timing);
  CLogPane pane;
  CMainWindowLogic logic(pane, [&] { return server.Start(temp.Path()); }, [&] { server.Stop(); });
  int questions = 0;
  auto* frame = new CCrossbarFrame(logic, pane, [&](const std::string& question, const std::string&) {
    ++questions;
    EXPECT_EQ(question, "Are you sure you want to quit?");
    return true;
  });
  frame->Show();
  ASSERT_TRUE(logic.OnCreated());
  EXPECT_EQ(frame->GetTitle(), "Orun Crossbar");

  auto paneHas = [&](const char* text) { return frame->PaneControl()->GetValue().Contains(text); };
  ASSERT_TRUE(test::PumpUntil([&] { return paneHas("Server configuration file:"); })) << "no start-up lines";
  EXPECT_TRUE(paneHas(" - Orun Crossbar version:  "));
  for (int i = 0; i < 20; ++i) LogActivity("Appended line %d from the test", i);
  ASSERT_TRUE(test::PumpUntil([&] { return paneHas("Appended line 19 from the test"); }));

  // A photograph of the window for whoever reads the test's output.
  frame->Raise();
  test::PumpFor(300);  // let it paint
  test::PhotographWindow(*frame, "crossbar-window.png");

  // The About box: the version line and the maker's four lines.
  auto* about = new CCrossbarAboutDlg(frame);
  about->Show();
  const std::vector<wxString> lines = about->Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(about->GetTitle(), "About Orun Crossbar");
  EXPECT_EQ(lines[0], wxString::FromUTF8(CMainWindowLogic::AboutVersionLine()));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    wxString line = lines[i];
    line.Replace("\n", " ");  // as the box wraps it
    EXPECT_EQ(line, wxString::FromUTF8(CMainWindowLogic::AboutMakerLines()[i - 1]));
  }
  test::PhotographWindow(*about, "crossbar-about-box.png");
  about->Destroy();

  // Closed, it asks; yes stops the server and destroys the window.
  frame->Close(false);
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(logic.IsDestroyed());
  EXPECT_FALSE(server.Application().IsRunning());
  test::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
}

TEST(CrossbarWindow, PaneControlKeepsOnlyTheNewestLines) {
  CLogPane pane(5);
  CMainWindowLogic logic(pane, [] { return true; }, [] {});
  auto* frame = new CCrossbarFrame(logic, pane, [](const std::string&, const std::string&) { return true; });
  frame->Show();
  ASSERT_TRUE(logic.OnCreated());
  for (int batch = 0; batch < 3; ++batch) {
    for (int i = 0; i < 4; ++i) LogActivity("line %d", batch * 4 + i);
    frame->DrainPane();
  }
  const wxString text = frame->PaneControl()->GetValue();
  EXPECT_FALSE(text.Contains("line 6\n"));
  EXPECT_TRUE(text.StartsWith(wxString::FromUTF8(pane.Lines().front().c_str())));
  EXPECT_TRUE(text.EndsWith(" - line 11\n"));
  EXPECT_EQ(text.Freq('\n'), 5);
  frame->Close(false);
  test::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
