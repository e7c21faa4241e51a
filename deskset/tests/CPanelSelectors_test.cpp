/*
 * Drives the main window's selector panel from end to end on fakes: commands enter the dialog
 * logic, pass to the selectors, and come out as requests in a recording session or calls in a
 * recording audio switch. What is posted to the fake view stays queued until Pump hands it back to
 * the logic, so a check on a posted effect needs a Pump before it. A second case joins a
 * companion's selectors to the main ones and checks which of the two answers a hot key.
 */
#include "deskset/CPanelSelectors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/CProfileSettings.h"
#include "deskset/CDesksetDlgLogic.h"
#include "deskset/DesksetDlgIds.h"
#include "deskset/tests/FakeDesksetDlgView.h"
#include "deskset/tests/FakePanelWindowSession.h"
#include "deskset/tests/FakeUiTimers.h"
#include "deskset/tests/SelectorFixture.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;

// The test sets the mode by hand, and each command is kept with its value, so a command routed
// here can be told from one that became a server request.
class CFakeEditModes final : public IPanelEditModes {
 public:
  int Mode() const override { return mode; }
  bool OnCommand(int id, std::uint32_t value) override {
    commands.push_back({static_cast<std::uint32_t>(id), value});
    return true;
  }
  int mode = 0;
  std::vector<test::PostedCommand> commands;
};

// The main panel window's logic with the selectors as its services, on
// recording doubles; posted commands go back through the logic.
struct PanelWindowRig {
  PanelWindowRig() {
    // The process clock is a global pointer to a member of this rig, so the destructor has to
    // reset it before that member dies.
    SetProcessClock(&clock);
    test::StoreLabel(tables, 10000, 0, 0, 0, 0, 10, "Alice");
    test::StoreLabel(tables, 10001, 0, 0, 0, 1, 10, "Bob");
    test::StoreLabel(tables, 10002, 0, 0, 0, 2, 10, "Carol");
    for (int client : {0, 1, 2}) session.sets.SetBit(PanelBitSet::ClientConnectionState, client);
    PanelWindowServices services;
    services.refresh = &selectors;
    services.selectorKeys = &selectors;
    services.notifications = &selectors;
    services.hotKeys = &panelHotKeys;
    services.editModes = &editModes;
    // Built at the end of the constructor because it takes the services filled in above; as the
    // last member it is also destroyed first, while the objects it refers to still live.
    logic = std::make_unique<CDesksetDlgLogic>(
        DesksetDlgParts{view, keys, windowSession, profile, timers, nullptr, services}, DesksetDlgOptions{});
  }
  ~PanelWindowRig() { SetProcessClock(nullptr); }

  void Pump() { view.DeliverPosts(*logic); }

  CManualClock clock;
  test::CTempFolder temp;
  std::vector<std::string> log;
  test::CFakeDesksetDlgView view{&log};
  CPanelKeyView keys{view};
  test::CFakePanelWindowSession windowSession{&log};
  CProfileSettings profile;
  test::CFakeUiTimers timers;
  test::CRecordingSelectorSession session;
  test::CFakeAudioSwitch audio;
  test::CFakeVideoService video;
  CClientConfigurationData tables;
  test::CRecordingSelectorWindow window{view};
  test::CFakeKeyGrabber grabber;
  CHotKeyHook hook{grabber};
  CPanelHotKeys panelHotKeys{hook, view};
  CFakeEditModes editModes;
  CPanelSelectors selectors{{keys, window, session, audio, tables, video, panelHotKeys, editModes}, {}};
  std::unique_ptr<CDesksetDlgLogic> logic;
};

TEST(PanelSelectors, TheWindowsCommandsReachTheKeysThroughTheSelectors) {
  PanelWindowRig rig;
  // The hot key value 0x274 splits into 0x02 for Ctrl and the key code 0x74 for F5. Carol's entry
  // has no hot key, so a single grab is expected below.
  test::StoreEntries(rig.tables, {{10001, 3, 0, 0x274}, {10002, 1}});  // Bob: Ctrl+F5
  ASSERT_TRUE(rig.logic->OnInitDialog());
  EXPECT_EQ(rig.keys.Key(CPanelKeyView::kFunctionKeys).Legend(0), "       Bob       ");
  ASSERT_EQ(rig.grabber.grabs.size(), 1u);

  // The hot key's stroke, one press and a release through the window's
  // queue: a click on the split key's talk part.
  rig.grabber.listener->OnGrabbedKey(0x74, true, {.ctrl = true});
  rig.grabber.listener->OnGrabbedKey(0x74, true, {.ctrl = true});
  // The release arrives without Ctrl, as when that key is let go first, and still has to end the
  // stroke.
  rig.grabber.listener->OnGrabbedKey(0x74, false, {});
  rig.Pump();
  // Label 10001 is 0x2711, written low byte first as 11 27. Message 5000 starts the talk, and 5001
  // further down ends it.
  EXPECT_EQ(rig.session.TakeRequests(), (Strings{"5000 11 27 00 00"}));
  // A selector command in mode 0 takes the key road.
  rig.logic->OnCommand(panel::kSelectorKey, 0);
  EXPECT_EQ(rig.session.TakeRequests(), (Strings{"5001 11 27 00 00"}));
  // The microphone key.
  rig.audio.calls.clear();
  rig.logic->OnCommand(panel::kMicrophone, 0);
  EXPECT_EQ(rig.audio.calls, (Strings{"stream on"}));

  // New assignments: a talk to a label still assigned is sent again after the refresh.
  rig.keys.LatchOn(CPanelKeyView::kFunctionKeys + 1, 1);
  rig.Pump();
  EXPECT_EQ(rig.session.TakeRequests(), (Strings{"5000 12 27 00 00"}));
  // Without Bob's entry Carol moves from selector 1 to selector 0, so her talk has to follow the
  // label and not the position.
  test::StoreEntries(rig.tables, {{10002, 1}});
  rig.logic->OnCommand(panel::kSelectorAssignments, 0);
  rig.Pump();
  EXPECT_EQ(rig.session.TakeRequests(), (Strings{"5000 12 27 00 00"}));
  EXPECT_TRUE(rig.selectors.Road().IsTalkOn(0));
  EXPECT_EQ(rig.selectors.Road().TalkCount(), 1);

  // In an edit mode the key's command goes to the edit modes.
  rig.editModes.mode = rig.window.mode = 3;
  rig.logic->OnCommand(panel::kSelectorKey, 0 | 1u << 16);
  // The value 0 | 1u << 16 is 0x10000, and it has to arrive whole, together with its command id.
  EXPECT_EQ(rig.editModes.commands, (std::vector<test::PostedCommand>{{panel::kSelectorKey, 0x10000u}}));
  EXPECT_TRUE(rig.session.requests.empty());

  rig.logic->OnDestroy();
  EXPECT_EQ(rig.grabber.listener, nullptr);
}

TEST(PanelSelectors, AHotKeyOfASelectorOnlyTheCompanionShowsGoesToTheCompanion) {
  PanelWindowRig main;
  test::CSelectorRig companion;
  companion.window.companion = true;
  for (int id : {10001, 10002}) companion.AddLabel(id, 0, 0, 0, id - 10000, 10, "Peer");
  companion.SetOnline(1);
  companion.SetOnline(2);
  const std::vector<test::Entry> entries{{10001, 1}, {10002, 1}};
  companion.SetEntries(entries, 1);
  // Both sides store the entries under index 1, not under the default index the other test uses
  // for the main window, so only the companion has them on its keys.
  test::StoreEntries(main.tables, entries, 1);
  CFakeEditModes modes;
  CPanelSelectors companionSelectors({companion.view, companion.window, companion.session, companion.audio,
                                      companion.tables, companion.video, companion.panelHotKeys, modes},
                                     {});
  companionSelectors.RefreshPanel();
  main.selectors.SetCompanion(&companionSelectors);
  ASSERT_TRUE(main.logic->OnInitDialog());

  // Index 1 is the second entry, label 10002 or 0x2712, hence the 12 27 in the companion's
  // request.
  main.selectors.OnHotKey(true, 1);
  main.selectors.OnHotKey(false, 1);
  companion.Pump();
  EXPECT_EQ(companion.session.requests, (Strings{"5000 12 27 00 00"}));
  EXPECT_TRUE(main.session.requests.empty());
  // Selectors neither window shows do nothing.
  main.selectors.OnHotKey(true, 2);
  main.selectors.OnHotKey(true, -1);
  companion.Pump();
  // The first request was read without being taken, so a size of 1 means nothing was added. With
  // two entries the valid indexes are 0 and 1, and the calls above used 2 and -1, just outside.
  EXPECT_EQ(companion.session.requests.size(), 1u);
}

}  // namespace
}  // namespace orun
