// The real panel window's edit modes and selector commands on a recording
// session: clicks on its keys (through the window's own event queue) edit a
// party line's members, 6023 and 6025 leave byte for byte; the selector
// commands of the context key and the dial of the real dial pad too.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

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

// A click in the middle of selector s, as the mouse gives it to the window.
void Click(CDesksetDlg& panel, int selector) {
  const SkinRect& r = panel.Keys().Key(kFirst + selector).ClientRect();
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  panel.Keys().HitTest(MouseMessage::LeftButtonDown, kMouseLeftButton, x, y, false);
  panel.Keys().HitTest(MouseMessage::LeftButtonUp, 0, x, y, false);
}

template <class T>
T* FindChild(wxWindow& parent, const wxString& label) {
  for (wxWindow* child : parent.GetChildren()) {
    if (auto* found = dynamic_cast<T*>(child); found && (label.empty() || found->GetLabel() == label)) return found;
  }
  return nullptr;
}

TEST(PanelEditModesWindow, PartyLineEditingAndTheSelectorCommandsLeaveByteForByte) {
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

  // Key 13's command, then the party line: its members are asked for.
  panel.PostCommand(panel::kPartyLineEditing, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return panel.Mode() == 1; }));
  Click(panel, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return !session.requests.empty(); }));
  EXPECT_EQ(session.TakeRequests(), Strings{"6023 p10001"}) << "without payload";
  EXPECT_EQ(panel.Mode(), 2);

  // Gate is a member (the stored answer); the operator adds the SIP line.
  membership.buffer = {0x11, 0x27, 0x01, 0x00, 0x05, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0};
  panel.PostCommand(panel::kPartyLineMembership, 0);
  Click(panel, 2);
  test::PumpFor(200);
  test::SaveGuiImage(test::ScreenImageOf(panel), "panel-party-line-editing.png");
  Click(panel, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return !session.requests.empty(); }));
  EXPECT_EQ(session.TakeRequests(),
            Strings{"6025 p10001 11 27 02 00 05 00 03 00 00 00 00 00 00 00 06 00 03 00 00 00 00 00 00 00"});
  EXPECT_EQ(panel.Mode(), 0);

  // The selector commands on the SIP line under the context menu.
  panel.Logic().OnRightButtonDown(kFirst + 2);
  for (const int command : {32909, 32898, 32894, 32910}) panel.PostCommand(command, 0);
  ASSERT_TRUE(test::PumpUntil([&] { return session.requests.size() >= 4; }));
  EXPECT_EQ(session.TakeRequests(), (Strings{"5006 ff ff ff ff", "1008 13 27 01 00", "1009 06 00 10 27 01 00",
                                             "1020 p10003"}));

  // The dial pad: its digits and "Dial" send 1012 (102 bytes) and end the pad.
  panel.PostCommand(panel::kDialPadFromKey, 0);
  CDialPadDlg* pad = nullptr;
  ASSERT_TRUE(test::PumpUntil([&] { return (pad = FindChild<CDialPadDlg>(panel, "")) != nullptr; }));
  for (const char* digit : {"1", "2", "#"}) {
    wxButton* key = FindChild<wxButton>(*pad, digit);
    ASSERT_NE(key, nullptr) << digit;
    wxCommandEvent press(wxEVT_BUTTON, key->GetId());
    press.SetEventObject(key);
    key->ProcessWindowEvent(press);
  }
  wxButton* dial = FindChild<wxButton>(*pad, "Dial");
  ASSERT_NE(dial, nullptr);
  wxCommandEvent press(wxEVT_BUTTON, dial->GetId());
  press.SetEventObject(dial);
  dial->ProcessWindowEvent(press);
  ASSERT_TRUE(test::PumpUntil([&] { return !session.requests.empty(); }));
  const Strings sent = session.TakeRequests();
  EXPECT_EQ(sent[0].substr(0, 26), "1012 13 27 31 00 32 00 23 ");
  EXPECT_EQ(sent[0].size(), std::string("1012").size() + 3 * 102);
  EXPECT_TRUE(test::PumpUntil([&] { return FindChild<CDialPadDlg>(panel, "") == nullptr; })) << "the pad is gone";

  panel.Logic().OnDestroy();
}

}  // namespace
}  // namespace orun
