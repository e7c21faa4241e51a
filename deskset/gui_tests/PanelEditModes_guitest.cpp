// The real panel window's selector commands on a recording session: the
// commands of the context key leave byte for byte. Party-line editing and
// the dial pad are the real program's, driven through XTest in the
// deskset_edit_modes and deskset_statistics system tests.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <string>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/gui_tests/StoredMembership.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/SelectorFixture.h"
#include "deskset/wx/CDesksetDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
constexpr int kFirst = CPanelKeyView::kFunctionKeys;

using test::CStoredMembership;

TEST(PanelEditModesWindow, TheSelectorCommandsOfTheContextKeyLeaveByteForByte) {
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  profile.SetAlwaysOnTop(false);
  profile.SetDisplayStatusWindow(false);
  std::vector<std::string> log;
  test::CFakePanelWindowSession windowSession(&log);
  windowSession.audioStarts = false;
  test::CRecordingSelectorSession session;
  session.clientIndex = 0;
  test::CFakeAudioSwitch audio;
  CClientConfigurationData tables;
  test::CFakeKeyGrabber grabber;
  CHotKeyHook hook(grabber);
  CStoredMembership membership;
  test::StoreLabel(tables, 10000, 0, 0, 0, 0, 10, "Alice");
  test::StoreLabel(tables, 10001, 0, 0, 1, 1, 0, "Crew");   // a party line
  test::StoreLabel(tables, 10002, 0, 0, 0, 5, 50, "Gate");  // a Portlink device
  test::StoreLabel(tables, 10003, 0, 0, 0, 6, 101, "Line");  // a SIP line
  tables.RebuildIndexTables();
  for (int client : {5, 6}) session.sets.SetBit(PanelBitSet::ClientConnectionState, client);
  test::StoreEntries(tables, {{10001, 3}, {10002, 3}, {10003, 3}});
  tagClientOptions options{};
  options.panel.administratorPrivileges = 1;
  ASSERT_TRUE(tables.SetClientOptions(0, &options, sizeof options));
  DesksetDlgOptions panelOptions;
  panelOptions.dataFolder = temp.Path();
  PanelServiceSources sources{&session, &audio, &tables, &hook, nullptr};
  sources.editSession = &membership;

  CDesksetDlg panel(nullptr, {windowSession, profile, nullptr, sources, panelOptions});
  ASSERT_TRUE(panel.Start());
  test::PumpFor(200);

  // The selector commands on the SIP line under the context menu.
  panel.Logic().OnRightButtonDown(kFirst + 2);
  for (const int command : {32909, 32898, 32894, 32910}) panel.PostCommand(command, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return session.requests.size() >= 4; }));
  EXPECT_EQ(session.TakeRequests(), (Strings{"5006 ff ff ff ff", "1008 13 27 01 00", "1009 06 00 10 27 01 00",
                                             "1020 p10003"}));

  panel.Logic().OnDestroy();
}

}  // namespace
}  // namespace orun
