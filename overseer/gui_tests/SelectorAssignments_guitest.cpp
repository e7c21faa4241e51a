// The selector assignments window and the hot key dialog under a virtual
// display against a real Crossbar: a panel's stored selectors, one with a
// hot key, shown from the server's block, and the hot key dialog showing
// that key; photographed into the test's output. Labels chosen, inserted,
// given a hot key and saved are the real program's, driven through XTest in
// the overseer_client_configuration system test.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>

#include <string>

#include "platform/wx/CWxClientAreas.h"
#include "common/link/CLink.h"
#include "overseer/wx/CClientConfigurationSelectorAssignmentsDlg.h"
#include "overseer/wx/CHotKeySelectionDlg.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

using L = CSelectorAssignmentsLogic;
using Dialog = CClientConfigurationSelectorAssignmentsDlg;

const std::string kSystem =
    test::Client(10001, 0, "Desk One", "desk1", "one",
                 "DESCRIPTION = \"Front\"\nSELECTOR_TALK = desk2, HOT_KEY=0x674\nSELECTOR_LISTEN = wire\n",
                 "DSK_QX-22") +
    test::Client(10002, 1, "Desk Two", "desk2", "two") +
    test::Client(10007, 6, "Wire", "wire", "wirepw", {}, "PTX_FOUR_WIRE_INTERFACE") +
    "[pl1]\nLABEL_ID = 10010\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = \"Line One\"\n";

class SelectorWindows : public ::testing::Test {
 protected:
  ~SelectorWindows() override { CLink::ShutdownLinks(); }
  // Toolkit events and the session's messages until done().
  bool Until(const std::function<bool()>& done) {
    return test::PumpUntil([&] {
      m_console.session.ProcessMessages();
      return done();
    });
  }
  Dialog* Open(int client) {
    auto* dialog = new Dialog(nullptr, m_console.session, m_console.store, m_console.settings, client);
    dialog->Begin();
    dialog->Show();
    EXPECT_TRUE(Until([&] { return dialog->Logic().GetLoadState() == L::LoadState::Loaded; }));
    test::PumpFor(200);
    return dialog;
  }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kSystem};
  test::CConsole m_console{"SelectorWindows", m_crossbar.port};
};

TEST_F(SelectorWindows, APanelsStoredSelectorsAndAHotKeyAsTheServerHasThem) {
  ASSERT_EQ(m_console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  Dialog* dialog = Open(0);
  EXPECT_EQ(dialog->GetTitle().substr(0, 4), "Orun");
  EXPECT_TRUE(dialog->FindWindow(L::kSplitScreen)->IsShown());
  wxListCtrl& left = dialog->LeftList();
  ASSERT_EQ(left.GetItemCount(), 3);  // Desk Two, Wire, Line One: not the client itself
  EXPECT_EQ(left.GetItemText(0, 2), "Desk Two");
  EXPECT_FALSE(dialog->FindWindow(L::kTalkOnly)->IsEnabled()) << "no label chosen";
  wxListCtrl& right = dialog->RightList();
  ASSERT_EQ(right.GetItemCount(), 2);
  EXPECT_EQ(right.GetItemText(0, 0), "Desk Two");
  EXPECT_EQ(right.GetItemText(0, 1), "Talk Only");
  EXPECT_EQ(right.GetItemText(0, 6), "Ctrl+Shift+F5");
  EXPECT_EQ(right.GetItemText(1, 0), "Wire");
  EXPECT_EQ(right.GetItemText(1, 1), "Listen Only");
  EXPECT_EQ(right.GetItemText(1, 3), "-");
  test::PumpFor(300);
  test::PhotographWindow(*dialog, "selector-assignments.png");

  // The hot key dialog as the stored key opens it: its modifiers ticked, its key chosen.
  auto* hotKey = new CHotKeySelectionDlg(dialog, 0x674);
  hotKey->Show();
  EXPECT_FALSE(static_cast<wxCheckBox*>(hotKey->FindWindow(CHotKeySelectionDlg::kAlt))->GetValue());
  EXPECT_TRUE(static_cast<wxCheckBox*>(hotKey->FindWindow(CHotKeySelectionDlg::kControl))->GetValue());
  EXPECT_TRUE(static_cast<wxCheckBox*>(hotKey->FindWindow(CHotKeySelectionDlg::kShift))->GetValue());
  EXPECT_EQ(static_cast<wxChoice*>(hotKey->FindWindow(CHotKeySelectionDlg::kKey))->GetStringSelection(), "F5");
  EXPECT_EQ(hotKey->HotKey(), 0x674);
  test::PumpFor(300);
  test::PhotographWindow(*hotKey, "selector-hot-key.png");
  hotKey->Destroy();
  dialog->Destroy();
  test::PumpFor(50);
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
