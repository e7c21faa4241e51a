// The selector assignments window and the hot key dialog under a virtual
// display against a real Crossbar: real clicks on a label, the insert
// buttons and a right row, a hot key chosen in its dialog, OK, and the
// block read back into a second window; photographed into the test's output.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>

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
    test::Client(10001, 0, "Desk One", "desk1", "one", "DESCRIPTION = \"Front\"\n", "DSK_QX-22") +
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
  void Click(wxWindow& window, const wxPoint& at) {
    wxUIActionSimulator input;
    input.MouseMove(window.ClientToScreen(at));
    input.MouseClick();
  }
  void ClickButton(Dialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->IsEnabled()) << id;
    Click(*button, wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
  }
  void ClickRow(wxListCtrl& list, long row) {
    wxRect rect;
    ASSERT_TRUE(list.GetItemRect(row, rect));
    Click(list, rect.GetPosition() + wxPoint(20, rect.GetHeight() / 2));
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

TEST_F(SelectorWindows, APanelsSelectorsChosenByClicksSavedAndShownAgain) {
  ASSERT_EQ(m_console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  Dialog* dialog = Open(0);
  EXPECT_EQ(dialog->GetTitle().substr(0, 4), "Orun");
  EXPECT_TRUE(dialog->FindWindow(L::kSplitScreen)->IsShown());
  wxListCtrl& left = dialog->LeftList();
  wxListCtrl& right = dialog->RightList();
  ASSERT_EQ(left.GetItemCount(), 3);  // Desk Two, Wire, Line One: not the client itself
  EXPECT_EQ(left.GetItemText(0, 2), "Desk Two");
  EXPECT_FALSE(dialog->FindWindow(L::kTalkOnly)->IsEnabled());

  // A click on the first label, then Talk Only twice: the current label walks down.
  ClickRow(left, 0);
  ASSERT_TRUE(Until([&] { return dialog->Logic().CurrentLeftRow() == 0; }));
  ClickButton(*dialog, L::kTalkOnly);
  ASSERT_TRUE(Until([&] { return right.GetItemCount() == 1; }));
  ClickButton(*dialog, L::kListenOnly);
  ASSERT_TRUE(Until([&] { return right.GetItemCount() == 2; }));
  EXPECT_EQ(right.GetItemText(0, 0), "Desk Two");
  EXPECT_EQ(right.GetItemText(1, 1), "Listen Only");
  EXPECT_EQ(right.GetItemText(1, 3), "-");

  // The first right row clicked, a call notification before it, then its hot key.
  ClickRow(right, 0);
  ASSERT_TRUE(Until([&] { return dialog->Logic().CurrentRightRow() == 0; }));
  ClickButton(*dialog, L::kCallNotification);
  ASSERT_TRUE(Until([&] { return right.GetItemCount() == 3 && dialog->Logic().CurrentRightRow() == 1; }));
  ClickRow(right, 0);
  ASSERT_TRUE(Until([&] { return dialog->Logic().CurrentRightRow() == 0; }));
  // The hot key dialog runs modally: a timer answers it from inside its loop.
  bool answered = false;
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* hotKey = dynamic_cast<CHotKeySelectionDlg*>(window);
      if (hotKey == nullptr || !hotKey->IsModal() || answered) continue;
      answered = true;
      auto* key = static_cast<wxChoice*>(hotKey->FindWindow(CHotKeySelectionDlg::kKey));
      EXPECT_EQ(key->GetSelection(), wxNOT_FOUND);
      key->SetSelection(key->FindString("F5"));
      wxCommandEvent chosen(wxEVT_CHOICE, CHotKeySelectionDlg::kKey);
      chosen.SetInt(key->GetSelection());
      chosen.SetEventObject(key);
      key->ProcessWindowEvent(chosen);
      for (int id : {CHotKeySelectionDlg::kControl, CHotKeySelectionDlg::kShift}) {
        auto* box = static_cast<wxCheckBox*>(hotKey->FindWindow(id));
        box->SetValue(true);
        wxCommandEvent checked(wxEVT_CHECKBOX, id);
        checked.SetInt(1);
        checked.SetEventObject(box);
        box->ProcessWindowEvent(checked);
      }
      test::PumpFor(200);
      test::PhotographWindow(*hotKey, "selector-hot-key.png");
      hotKey->EndModal(wxID_OK);
    }
  });
  answer.Start(50);
  ClickButton(*dialog, L::kHotKey);
  ASSERT_TRUE(Until([&] { return answered && right.GetItemText(0, 6) == "Ctrl+Shift+F5"; }));
  answer.Stop();

  test::PumpFor(300);
  test::PhotographWindow(*dialog, "selector-assignments.png");
  ClickButton(*dialog, wxID_OK);
  ASSERT_TRUE(Until([&] { return !dialog->IsShown() && !m_console.session.HasUnsentMessages(); }));
  dialog->Destroy();

  // A second window shows what the server now holds.
  Dialog* again = Open(0);
  ASSERT_EQ(again->RightList().GetItemCount(), 3);
  EXPECT_EQ(again->RightList().GetItemText(0, 1), "CALL NOTIFICATION");
  EXPECT_EQ(again->RightList().GetItemText(0, 6), "Ctrl+Shift+F5");
  EXPECT_EQ(again->RightList().GetItemText(1, 0), "Desk Two");
  EXPECT_EQ(again->RightList().GetItemText(2, 0), "Wire");
  ClickButton(*again, wxID_CANCEL);
  ASSERT_TRUE(Until([&] { return !again->IsShown(); }));
  again->Destroy();
  test::PumpFor(50);
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests(argc, argv); }
