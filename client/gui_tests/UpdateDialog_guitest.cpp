// The update dialog's window under a virtual display: it follows a download
// (progress bar, "name (N kB)"), is photographed into the test's output
// folder, and its Cancel button cancels the download and ends the dialog.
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
#include <string>

#include "client/tests/FakeUpdateDownload.h"
#include "client/wx/CWxUpdateDialog.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/WxGuiTestMain.h"

namespace orun {
namespace {

bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    if (done()) return true;
    SleepMs(10);
  }
  return false;
}

void Photograph(wxWindow& window, const std::string& name) {
  const char* dir = std::getenv("ORUN_GUI_OUTPUT_DIR");
  const std::string folder = dir && *dir ? dir : "gui-output";
  ASSERT_TRUE(CreateFolders(folder));
  const wxRect rect = window.GetScreenRect();
  wxBitmap shot(rect.GetWidth(), rect.GetHeight(), 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
  }
  const std::string path = folder + "/" + name;
  EXPECT_TRUE(shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG));
  std::printf("screenshot: %s\n", path.c_str());
}

TEST(UpdateDialogWindow, FollowsTheDownloadAndCancels) {
  test::CFakeDownload download;
  download.prompt = false;  // downloads without a question box
  download.blockCount = 10;
  download.blocksReceived = 4;
  download.name = "setup.bin";
  download.bytes = 1048576;
  auto* dialog = new CWxUpdateDialog(nullptr, "Deskset Update", "Deskset");
  dialog->SetHandler(&download);
  dialog->Begin();
  EXPECT_EQ(dialog->GetTitle(), "Deskset Update");
  ASSERT_TRUE(download.decision.has_value());
  EXPECT_TRUE(*download.decision);
  ASSERT_TRUE(PumpUntil([&] { return dialog->Progress() == 4 && dialog->CurrentFileText() == "setup.bin (1024 kB)"; }))
      << "progress " << dialog->Progress() << ", file \"" << dialog->CurrentFileText() << "\"";
  const std::uint64_t settle = MonotonicMs() + 300;
  PumpUntil([&] { return MonotonicMs() >= settle; });
  Photograph(*dialog, "update-dialog.png");

  wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
  ASSERT_NE(cancel, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(download.cancelled);
  EXPECT_TRUE(dialog->Logic().HasEnded());
  EXPECT_EQ(dialog->Logic().Result(), UpdateDialogResult::Cancel);
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

TEST(UpdateDialogWindow, ALostLinkEndsTheDialog) {
  test::CFakeDownload download;
  download.prompt = false;
  auto* dialog = new CWxUpdateDialog(nullptr, "Deskset Update", "Deskset");
  dialog->SetHandler(&download);
  dialog->Begin();
  download.connected = false;
  ASSERT_TRUE(PumpUntil([&] { return dialog->Logic().HasEnded(); }));
  EXPECT_EQ(dialog->Logic().Result(), UpdateDialogResult::Cancel);
  EXPECT_TRUE(download.cancelled);
  dialog->Destroy();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests(argc, argv); }
