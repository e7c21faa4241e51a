// The client list and client edit windows under a virtual display, on a
// console session logged in to a real Crossbar: a real click makes a row
// current, Add runs the edit dialog modally, typed fields and OK add a
// client the server sends back; both windows photographed.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "common/link/CLink.h"
#include "overseer/CClientConfigurationEditLogic.h"
#include "overseer/CConsoleConfigurationLink.h"
#include "overseer/tests/ClientConfigurationFakes.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "overseer/wx/CWxClientConfigurationDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

using C = CClientConfigurationLogic;
using E = CClientConfigurationEditLogic;

const char kSystem[] =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\nDESCRIPTION = \"Front desk\"\n"
    "[wire]\nLABEL_ID = 10002\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 1\nLABEL_TYPE = PTX_FOUR_WIRE_INTERFACE\n"
    "SELECTOR_NAME = \"Wire\"\nSELECTOR_NAME_LISTEN_ONLY = \"Wire Listen\"\nLOGIN_NAME = \"wire\"\n"
    "LOGIN_PASSWORD = \"two\"\n";

void Press(wxWindow& button) {
  wxCommandEvent click(wxEVT_BUTTON, button.GetId());
  click.SetEventObject(&button);
  button.ProcessWindowEvent(click);
}

wxDialog* FindDialog(const wxString& titlePart) {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->GetTitle().Contains(titlePart)) return dialog;
  return nullptr;
}

TEST(ClientConfigurationWindows, ListAndEditDialogOnALoggedInSession) {
  test::CTempFolder folder;
  test::CCrossbar crossbar(folder, "crossbar", kSystem);
  test::CConsole console("Gui", crossbar.port);
  ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << crossbar.process.LogTail();
  // The program's wake-ups, as a timer that runs in every modal loop too.
  wxTimer pump;
  pump.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { console.session.ProcessMessages(); });
  pump.Start(20);

  CConsoleConfigurationLink link(console.session);
  test::CFakeDialogOpener dialogs;
  auto* window = new CWxClientConfigurationDlg(nullptr, link, console.store, console.settings, dialogs);
  window->Show();
  wxListCtrl& list = window->List();
  ASSERT_EQ(list.GetItemCount(), 2);
  wxListItem header;
  header.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(list.GetColumn(2, header));
  EXPECT_EQ(header.GetText(), "Talk/Listen Name");
  EXPECT_EQ(list.GetColumnWidth(3), 98) << "a listen-only name shows its column";
  EXPECT_EQ(list.GetItemText(0, 2), "Desk One");
  EXPECT_EQ(list.GetItemText(0, 5), kHiddenPassword);
  EXPECT_FALSE(window->FindWindow(C::kEdit)->IsEnabled());

  // A real click on the four-wire row makes it current.
  test::PumpFor(300);
  wxRect row;
  ASSERT_TRUE(list.GetItemRect(1, row));
  wxUIActionSimulator input;
  input.MouseMove(list.ClientToScreen(row.GetPosition() + wxPoint(20, row.GetHeight() / 2)));
  input.MouseClick();
  ASSERT_TRUE(test::PumpUntil([&] { return window->Logic().CurrentClient() == 1; }));
  EXPECT_TRUE(window->FindWindow(C::kEdit)->IsEnabled());
  EXPECT_TRUE(window->FindWindow(C::kSelectorAssignments)->IsEnabled());
  EXPECT_FALSE(window->FindWindow(C::kLinkOptions)->IsEnabled());
  test::PumpFor(300);
  test::PhotographWindow(*window, "overseer-client-list.png");

  // Add: the edit dialog runs modally; typed into and ended with OK.
  bool edited = false;
  window->CallAfter([&] {
    wxDialog* edit = FindDialog("Client Configuration Add/Edit");
    ASSERT_NE(edit, nullptr);
    static_cast<wxTextCtrl*>(edit->FindWindow(E::kLoginName))->SetValue("gui user");
    static_cast<wxTextCtrl*>(edit->FindWindow(E::kPassword))->SetValue("guipw");
    static_cast<wxTextCtrl*>(edit->FindWindow(E::kTalkName))->SetValue("Gui Desk");
    static_cast<wxTextCtrl*>(edit->FindWindow(E::kDescription))->SetValue("Added from the window");
    EXPECT_FALSE(edit->FindWindow(E::kListenOnlyName)->IsEnabled()) << "a panel has no listen-only name";
    EXPECT_FALSE(edit->FindWindow(E::kExternalLong)->IsShown()) << "no trunking";
    test::PumpFor(300);
    test::PhotographWindow(*edit, "overseer-client-edit.png");
    edited = true;
    Press(*edit->FindWindow(wxID_OK));
  });
  Press(*window->FindWindow(C::kAdd));
  EXPECT_TRUE(edited);
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(window->Logic().CurrentClient(), 2);
  const long added = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  ASSERT_NE(added, -1);
  EXPECT_EQ(list.GetItemText(added, 2), "Gui Desk");
  EXPECT_EQ(list.GetItemText(added, 4), "gui_user");

  // The server has it: a second console's login brings it in its burst.
  test::CConsole other("Other", crossbar.port);
  ASSERT_TRUE(test::PumpUntil([&] { return !console.session.HasUnsentMessages(); }));
  ASSERT_EQ(other.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn);
  EXPECT_EQ(other.store.GetLabelText(2, 1, false), "Gui Desk");
  window->Destroy();
  pump.Stop();
  test::PumpFor(50);
  CLink::ShutdownLinks();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests(argc, argv); }
