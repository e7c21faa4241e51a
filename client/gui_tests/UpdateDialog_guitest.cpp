// The update dialog's window under a virtual display: it follows a download
// (progress bar, "name (N kB)"), is photographed into the test's output
// folder, and its Cancel button cancels the download and ends the dialog.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wx/CWxClientAreas.h"
#include "client/tests/FakeUpdateDownload.h"
#include "client/wx/CWxUpdateDialog.h"
#include "platform/Clock.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

// The fake download stands still at 4 of 10 blocks, so the progress the dialog must reach is known
// exactly. It is declared before the dialog and outlives the test's use of it, as the dialog works
// through it as its handler.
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
  // Asserted first because the next line dereferences it; Begin alone must have brought the
  // decision.
  ASSERT_TRUE(download.decision.has_value());
  EXPECT_TRUE(*download.decision);
  // The dialog takes up the figures while events are pumped, so the test waits for both together.
  // 1048576 bytes / 1024 gives the 1024 kB in the text.
  ASSERT_TRUE(test::PumpUntil([&] { return dialog->Progress() == 4 && dialog->CurrentFileText() == "setup.bin (1024 kB)"; }))
      << "progress " << dialog->Progress() << ", file \"" << dialog->CurrentFileText() << "\"";
  test::PumpFor(300);
  test::PhotographWindow(*dialog, "update-dialog.png");

  wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
  ASSERT_NE(cancel, nullptr);
  // ProcessEvent runs the handlers before it returns, so the expectations below need no pumping.
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(download.cancelled);
  EXPECT_TRUE(dialog->Logic().HasEnded());
  EXPECT_EQ(dialog->Logic().Result(), UpdateDialogResult::Cancel);
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

// With no button pressed, a lost link must end in the same state as Cancel: the same result, and
// the download cancelled.
TEST(UpdateDialogWindow, ALostLinkEndsTheDialog) {
  test::CFakeDownload download;
  download.prompt = false;
  auto* dialog = new CWxUpdateDialog(nullptr, "Deskset Update", "Deskset");
  dialog->SetHandler(&download);
  dialog->Begin();
  // Cleared after Begin, so the link is lost under a dialog already at work, which has to notice
  // it while events are pumped.
  download.connected = false;
  ASSERT_TRUE(test::PumpUntil([&] { return dialog->Logic().HasEnded(); }));
  EXPECT_EQ(dialog->Logic().Result(), UpdateDialogResult::Cancel);
  EXPECT_TRUE(download.cancelled);
  dialog->Destroy();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
