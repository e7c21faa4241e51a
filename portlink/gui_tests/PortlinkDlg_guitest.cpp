// Portlink's device list window under a virtual display: a device in each
// state, its columns and colours; photographed into the test's output. A
// row's selection by clicks and Escape kept from closing the window are the
// real program's, driven through XTest in the portlink_windows system test.
#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include "platform/wx/CWxClientAreas.h"
#include "portlink/CDeviceRegistry.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/PortlinkDlgFakes.h"
#include "portlink/wx/CPortlinkDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxGuiTestMain.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

TEST(PortlinkWindow, ShowsADeviceInEachState) {
  test::CTempFolder temp;
  ASSERT_TRUE(SetupRegistryProfile("Studio"));
  ASSERT_TRUE(CDeviceRegistry(CDeviceRegistry::kProfileKey).SetServerIPAddress("127.0.0.1"));
  const char* names[] = {"Blank", "Ready", "Pending", "Connecting", "Connected", "Failed"};
  for (int device = 0; device < 6; ++device) {
    CDeviceRegistry key(device);
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.SetUserName(names[device]));
  }
  test::CFakeDevices devices;
  devices.automatic[2] = true;  // made pending by the automatic login
  auto* window = new CPortlinkDlg(devices);
  window->Begin();
  window->Show();
  EXPECT_EQ(window->GetTitle(), "Orun Portlink - Studio");
  CPortlinkDlgLogic& logic = window->Logic();
  const SessionState states[] = {SessionState::Initial, SessionState::Connecting, SessionState::LoggedIn,
                                 SessionState::Failed};
  for (int device : {0, 3, 4, 5}) devices.devices.at(device)->state = states[device == 0 ? 0 : device - 2];
  logic.OnTimer(CPortlinkDlgLogic::kAutomaticLoginTimer);
  wxListCtrl& list = window->List();
  ASSERT_EQ(list.GetItemCount(), 6);
  const std::pair<const char*, int> columns[] = {{"Login Name", 100}, {"Talk/Listen Name", 150}, {"Status", 230}};
  for (int column = 0; column < 3; ++column) {
    wxListItem header;
    header.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list.GetColumn(column, header));
    EXPECT_EQ(header.GetText(), columns[column].first);
    // The width asked for, or more where the header's text needs it.
    EXPECT_GE(list.GetColumnWidth(column), columns[column].second);
    EXPECT_GT(list.GetColumnWidth(column), list.GetTextExtent(header.GetText()).x);
  }
  const auto rowOf = [&](int device) { return list.FindItem(-1, static_cast<wxUIntPtr>(device)); };
  EXPECT_EQ(list.GetItemText(0, 0), "Blank") << "sorted by name";
  EXPECT_EQ(list.GetItemText(5, 0), "Ready");
  EXPECT_EQ(list.GetItemText(rowOf(1), 2), "Ready to Connect");
  EXPECT_EQ(list.GetItemText(rowOf(2), 2), "Connection Pending");
  EXPECT_EQ(list.GetItemTextColour(rowOf(4)), wxColour(0, 0x64, 0));
  EXPECT_EQ(list.GetItemTextColour(rowOf(5)), wxColour(0xF0, 0, 0));
  EXPECT_EQ(list.GetItemTextColour(rowOf(3)), wxColour(0, 0, 0xFF));
  EXPECT_EQ(list.GetItemTextColour(rowOf(0)), wxColour(0xC0, 0xC0, 0xC0));

  test::PumpFor(300);
  test::PhotographWindow(*window, "portlink-window.png");
  window->Destroy();
  test::PumpFor(50);
}

}  // namespace
}  // namespace orun

int main(int argc, char** argv) { return orun::test::RunWxGuiTests<orun::CWxClientAreas>(argc, argv); }
