// The client list under a virtual display, on a console session logged in
// to a real Crossbar: the server's clients in their columns, the passwords
// hidden, "Edit" disabled while no client is current; photographed. A row
// clicked, "Add", "Edit" and the edit window's typed fields are the real
// program's, driven through XTest in the overseer_client_configuration
// system test.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include "platform/wx/CWxClientAreas.h"
#include "common/link/CLink.h"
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

const char kSystem[] =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\nDESCRIPTION = \"Front desk\"\n"
    "[wire]\nLABEL_ID = 10002\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 1\nLABEL_TYPE = PTX_FOUR_WIRE_INTERFACE\n"
    "SELECTOR_NAME = \"Wire\"\nSELECTOR_NAME_LISTEN_ONLY = \"Wire Listen\"\nLOGIN_NAME = \"wire\"\n"
    "LOGIN_PASSWORD = \"two\"\n";

TEST(ClientConfigurationWindows, TheListShowsTheServersClientsOnALoggedInSession) {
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
  EXPECT_GE(list.GetColumnWidth(3), 98) << "a listen-only name shows its column";
  // Every shown header whole, and the client types' names.
  for (int column = 0; column < list.GetColumnCount(); ++column) {
    ASSERT_TRUE(list.GetColumn(column, header));
    if (list.GetColumnWidth(column) == 0) continue;
    EXPECT_GT(list.GetColumnWidth(column), list.GetTextExtent(header.GetText()).x) << header.GetText();
  }
  for (int row = 0; row < list.GetItemCount(); ++row) {
    for (const int column : {0, 1}) {
      EXPECT_GT(list.GetColumnWidth(column), list.GetTextExtent(list.GetItemText(row, column)).x)
          << list.GetItemText(row, column);
    }
  }
  EXPECT_EQ(list.GetItemText(1, 1), "Four-Wire Interface");
  EXPECT_EQ(list.GetItemText(0, 2), "Desk One");
  EXPECT_EQ(list.GetItemText(0, 5), kHiddenPassword);
  EXPECT_EQ(list.GetItemText(1, 3), "Wire Listen");
  EXPECT_FALSE(window->FindWindow(C::kEdit)->IsEnabled());

  test::PumpFor(300);
  test::PhotographWindow(*window, "overseer-client-list.png");
  window->Destroy();
  pump.Stop();
  test::PumpFor(50);
  CLink::ShutdownLinks();
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
