/*
 * Checks what CPanelRefresh makes of a client's panel entries: key markers, legends, pictures,
 * hidden and inactive states, hot keys, the companion window and the talk and listen requests that
 * follow. A rig adds labels and online states, a test sets options and entries and calls Refresh,
 * and the keys, the recorded window calls and the session's requests are then compared. Refresh
 * works on what earlier refreshes and clicks left behind, so several tests call it twice to see
 * old state removed. In the request strings 5000 and 5001 switch a talk on and off, 5002 and 5003
 * a listen.
 */
#include "deskset/CPanelRefresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/LabelRecord.h"
#include "deskset/SelectorInfoWord.h"
#include "deskset/tests/SelectorFixture.h"

namespace orun {
namespace {

using test::CSelectorRig;
using test::Entry;
using Strings = std::vector<std::string>;
using Marker = CPanelKeyView::Marker;

// The virtual key fills the low byte and the modifier bits start at bit 8, so F5 with Ctrl is 0x74
// | 2 << 8 = 0x274.
constexpr std::uint16_t HotKey(int virtualKey, int modifiers) {
  return static_cast<std::uint16_t>(virtualKey | modifiers << 8);
}
constexpr int kVirtualKeyF5 = 0x74, kCtrlBit = 2;

// Bob (client 1), Carol (client 2), the crew party line, a camera (client 3,
// type 150) and a label of remote system 1.
struct RefreshRig : CSelectorRig {
  // Everyone starts online, so a test that wants an offline key has to say so itself.
  explicit RefreshRig(PanelRefreshOptions options = {}) : CSelectorRig(false, options) {
    AddLabel(10001, 0, 0, 0, 1, 10, "Bob");
    AddLabel(10002, 0, 0, 0, 2, 10, "Carol");
    AddLabel(10003, 0, 0, 1, 0, 0, "Crew");
    AddLabel(10004, 0, 0, 0, 3, 150, "Camera");
    AddLabel(10005, 1, 1, 0, 7, 0, "Remote");
    SetOnline(0);
    SetOnline(1);
    SetOnline(2);
    SetOnline(3);
  }
};

TEST(PanelRefresh, LayoutEntriesFollowTheServerVersion) {
  struct Case {
    const char* what;
    CSoftwareVersion server;
    std::vector<Marker> markers;
  } const cases[] = {
      {"before 4.0.0-125 every layout entry is a spacer", {4, 0, 0, 124},
       {Marker::Spacer, Marker::Spacer, Marker::Spacer, Marker::Spacer, Marker::None}},
      {"from 4.0.0-125 spacer, row break, page break", {4, 0, 0, 125},
       {Marker::Spacer, Marker::RowBreak, Marker::PageBreak, Marker::Spacer, Marker::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefreshRig rig;
    rig.session.serverVersion = c.server.GetPacked();
    // A label of -1 makes the entry a layout entry, and its second number chooses the marker. The
    // 4 stands for a number with no marker of its own and must come out as a spacer with either
    // server.
    rig.SetEntries({{-1, 0}, {-1, 1}, {-1, 2}, {-1, 4}, {10001, 1}});
    rig.Refresh();
    for (int s = 0; s < 5; ++s) EXPECT_EQ(rig.view.MarkerOf(CSelectorRig::kFirst + s), c.markers[s]) << s;
  }
  // A key that was a marker becomes a selector again.
  RefreshRig rig;
  rig.SetEntries({{-1, 1}});
  rig.Refresh();
  rig.SetEntries({{10001, 1}});
  rig.Refresh();
  EXPECT_EQ(rig.view.MarkerOf(CSelectorRig::kFirst), Marker::None);
}

TEST(PanelRefresh, LegendsGainsPicturesAndTheInformationWord) {
  RefreshRig rig;
  tagPanelClientOptions options{};
  options.flags6 = kSplitSelectorCenterZone;
  rig.SetOptions(options);
  // One gain step shows as 6 dB: -2 gives "-12 dB" and 1 gives "+6 dB". Carol has no gain set, so
  // her fourth line stays empty.
  ASSERT_TRUE(rig.tables.SetSelectorVolumeGain(10001, -2));
  ASSERT_TRUE(rig.tables.SetSelectorVolumeGain(10003, 1));
  // The entry type decides the letters and the picture: 1 shows T, 2 shows L and 3 both, with the
  // picture index one less than the type. Only type 3 is split, into three parts with the centre
  // zone and two without.
  rig.SetEntries({{10001, 1, kEntryNoSpeakerDim}, {10003, 2}, {10002, 3}});
  rig.Refresh();
  struct Expected {
    std::string lines[4];
    int picture, parts;
  } const expected[] = {
      {{"       Bob       ", "", "T", "-12 dB"}, 0, 1},
      {{"       Crew       ", "L", "", "+6 dB"}, 1, 1},
      {{"       Carol       ", "L", "T", ""}, 2, 3},
  };
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    for (int line = 0; line < 4; ++line) EXPECT_EQ(rig.Legend(s, line), expected[s].lines[line]);
    EXPECT_EQ(rig.Key(s).PictureIndex(), expected[s].picture);
    EXPECT_EQ(rig.Key(s).PartCount(), expected[s].parts);
  }
  const SelectorInfoWord word = SelectorInfoWord::Unpack(rig.Key(0).UserValue());
  EXPECT_EQ(word.labelId, 10001);
  EXPECT_EQ(word.type, 1);
  EXPECT_TRUE(word.noSpeakerDim);

  // Hidden legends, no centre zone.
  options.flags6 = 0;
  options.hideSelectorLegends = 1;
  rig.SetOptions(options);
  rig.Refresh();
  EXPECT_EQ(rig.Legend(2, 1), "");
  EXPECT_EQ(rig.Legend(2, 2), "");
  EXPECT_EQ(rig.Key(2).PartCount(), 2);
}

TEST(PanelRefresh, HidesTheOwnClientAndVideoSourcesWithoutVideo) {
  RefreshRig rig;
  rig.SetEntries({{10000, 1}, {10004, 2}, {10001, 1}});
  rig.Refresh();
  EXPECT_TRUE(rig.Key(0).IsHidden());
  EXPECT_TRUE(rig.Key(1).IsHidden());
  EXPECT_FALSE(rig.Key(2).IsHidden());
  // The camera's key exists all along but stays hidden until video is loaded; it then gets picture
  // 5 in place of the 1 its entry type would give.
  rig.video.loaded = true;
  rig.Refresh();
  EXPECT_FALSE(rig.Key(1).IsHidden());
  EXPECT_EQ(rig.Key(1).PictureIndex(), 5);
  EXPECT_EQ(rig.Key(1).PartCount(), 1);
}

TEST(PanelRefresh, OfflineKeysAreDisabledAndHiddenByTheOptions) {
  struct Case {
    const char* what;
    int label;
    bool online;
    std::uint8_t flagsA, flagsB;
    bool hideDisabled, administrator;
    bool inactive, hidden;
    std::uint32_t inactiveText;  // 0: the default
  } const cases[] = {
      {"online client", 10001, true, 0, 0, true, false, false, false, 0},
      {"offline client shown", 10001, false, 0, 0, false, false, true, false, 0},
      {"offline client hidden", 10001, false, 0, 0, true, false, true, true, 0},
      {"shown when offline", 10001, false, 0, kShowSelectorWhenOffline, true, false, true, false, 0},
      {"disabled login, no rights", 10001, false, kLabelDisabled, 0, true, false, true, true, 0x010101},
      {"disabled login, administrator", 10001, false, kLabelDisabled, 0, true, true, true, false, 0x010101},
      {"party line always online", 10003, false, 0, 0, true, false, false, false, 0},
      {"remote system offline", 10005, false, 0, 0, true, false, true, true, 0},
      {"remote system online", 10005, true, 0, 0, true, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefreshRig rig;
    // Bob is added again under the same label so that the case's flags apply; the other labels
    // stay as the rig made them.
    if (c.label == 10001) rig.AddLabel(10001, 0, 0, 0, 1, 10, "Bob", c.flagsA, c.flagsB);
    rig.SetOnline(1, c.online);
    // Bit 33, one word of 32 bits for system 1 plus 1, is what puts the remote label online.
    // Client and system states are both set in every case, and the label under test decides which
    // one matters.
    rig.session.sets.SetBit(PanelBitSet::SystemConnectionState, 1 * 32 + 1, c.online);
    tagPanelClientOptions options{};
    options.hideDisabledSelectors = c.hideDisabled;
    options.administratorPrivileges = c.administrator;
    rig.SetOptions(options);
    rig.SetEntries({{static_cast<std::int16_t>(c.label), 1}});
    rig.Refresh();
    EXPECT_EQ(rig.Key(0).IsInactive(), c.inactive);
    EXPECT_EQ(rig.Key(0).IsHidden(), c.hidden);
    if (c.inactive) {
      EXPECT_EQ(rig.Key(0).InactiveTextColour(),
                c.inactiveText != 0 ? c.inactiveText : rig.view.Settings().DefaultInactiveText());
    }
  }
}

TEST(PanelRefresh, AKeyGoingOfflineReleasesItsTalkUnlessAnAssignmentModeRuns) {
  for (int mode : {0, 3}) {
    SCOPED_TRACE(mode);
    RefreshRig rig;
    rig.SetEntries({{10001, 1}});
    rig.Refresh();
    rig.Click(0);
    // Drops the request made by the click, so that only what the refresh sends is compared.
    rig.session.requests.clear();
    rig.window.mode = mode;
    rig.SetOnline(1, false);
    rig.Refresh();
    // In mode 0 the lost client's talk is ended with a talk-off. In mode 3 the key goes offline in
    // the same way, but nothing may be sent.
    EXPECT_EQ(rig.session.requests, mode == 0 ? Strings{"5001 11 27 00 00"} : Strings{});
  }
}

TEST(PanelRefresh, AlwaysOnKeysLatchAtOnceAndStayPassive) {
  RefreshRig rig;
  rig.SetEntries({{10003, 2, kEntryAlwaysOnVisible}, {10001, 3, kEntryAlwaysOnInvisible}, {10002, 1, kEntryLatchDisable}});
  rig.Refresh();
  // The two hex bytes after the request number are the label, low byte first: 10001 is 0x2711 and
  // appears as "11 27". Bob's key is both kinds, so it sends a listen and a talk.
  EXPECT_EQ(rig.session.requests, (Strings{"5002 13 27 00 00", "5002 11 27 00 00", "5000 11 27 00 00"}));
  EXPECT_TRUE(rig.Key(0).IsPassive());
  EXPECT_FALSE(rig.Key(0).IsHidden());
  EXPECT_TRUE(rig.Key(1).IsPassive());
  EXPECT_TRUE(rig.Key(1).IsHidden());
  EXPECT_EQ(rig.Key(1).PartBits(), 3u);
  // A click changes nothing on a passive key.
  rig.session.requests.clear();
  rig.Click(0);
  EXPECT_TRUE(rig.session.requests.empty());
  // The latch-disabled talk key acts only while held.
  rig.view.PressKey(CSelectorRig::kFirst + 2, 0, 0);
  // Delivers the press before the clock moves, so the 300 ms count as time held.
  rig.Pump();
  rig.clock.AdvanceMs(300);
  rig.view.ReleaseKey(CSelectorRig::kFirst + 2, 0, 0);
  rig.Pump();
  EXPECT_EQ(rig.session.requests, (Strings{"5000 12 27 00 00", "5001 12 27 00 00"}));
}

TEST(PanelRefresh, NewAssignmentsKeepTalksToLabelsStillAssignedAndEndTheOthers) {
  RefreshRig rig;
  rig.SetEntries({{10001, 1}, {10003, 2}, {10002, 3}});
  rig.Refresh();
  rig.Click(0);     // talk to Bob
  rig.Click(1);     // listen to the crew
  rig.Click(2, 1);  // talk to Carol
  EXPECT_EQ(rig.session.TakeRequests(),
            (Strings{"5000 11 27 00 00", "5002 13 27 00 00", "5000 12 27 00 00"}));

  // Bob moves to the end, the crew goes, Carol becomes listen only.
  rig.SetEntries({{10002, 2}, {-1, 0}, {10001, 1}});
  rig.restore.OnNewAssignments();
  rig.Pump();
  // The labels no longer talked or listened to get 2-byte offs at once; the
  // kept ones are sent again once the refresh has cleared the suppression.
  EXPECT_EQ(rig.session.requests, (Strings{"5001 12 27", "5003 13 27", "5000 11 27 00 00"}));
  EXPECT_FALSE(rig.road.IsSendSuppressed());
  EXPECT_EQ(rig.road.TalkCount(), 1);
  // The road is asked by selector index, the session's bit sets by label less 10000: Bob is
  // selector 2 in the one and bit 1 in the other.
  EXPECT_TRUE(rig.road.IsTalkOn(2));
  EXPECT_TRUE(rig.session.sets.TestBit(PanelBitSet::Talk, 1));
  EXPECT_FALSE(rig.session.sets.TestBit(PanelBitSet::Talk, 2));
  EXPECT_FALSE(rig.session.sets.TestBit(PanelBitSet::Listen, 3));
  // Both restore sets must be empty afterwards, or a later refresh would act on the same bits
  // again.
  EXPECT_EQ(rig.session.sets.TakeNextSetBit(PanelBitSet::TalkRestore, 0), -1);
  EXPECT_EQ(rig.session.sets.TakeNextSetBit(PanelBitSet::ListenRestore, 0), -1);
  EXPECT_EQ(rig.audio.streaming, true);
}

TEST(PanelRefresh, FewerAssignmentsEndTheKeysPastTheLast) {
  RefreshRig rig;
  rig.SetEntries({{10001, 1}, {10002, 1}});
  rig.Refresh();
  rig.Click(1);
  rig.session.requests.clear();
  rig.SetEntries({{10001, 1}});
  rig.Refresh();
  EXPECT_TRUE(rig.Key(1).IsHidden());
  // The key that is no longer assigned is hidden and its talk is ended, in the longer form of the
  // request with two more bytes.
  EXPECT_EQ(rig.session.requests, (Strings{"5001 12 27 00 00"}));
}

TEST(PanelRefresh, TheCompanionIsMadeAndEndedWithTheSplitScreenPosition) {
  RefreshRig rig;
  // The last argument is the split position: selectors 0 and 1 belong to the main window, and from
  // 2 on they belong to the companion.
  rig.SetEntries({{10001, 1}, {10002, 1}, {10003, 2}}, 2);
  rig.Refresh();
  EXPECT_EQ(rig.window.calls, (Strings{"create companion", "function keys", "voice activity"}));
  EXPECT_FALSE(rig.Key(0).IsHidden());
  EXPECT_TRUE(rig.Key(2).IsHidden());  // never made in the main window's range
  rig.window.calls.clear();
  rig.Refresh();
  // The companion already exists, so a second refresh must not create another.
  EXPECT_EQ(rig.window.calls, (Strings{"function keys", "voice activity"}));
  rig.SetEntries({{10001, 1}, {10002, 1}, {10003, 2}});
  // With mode 5 set, the voice activity call is expected to be left out.
  rig.window.mode = 5;
  rig.window.calls.clear();
  rig.Refresh();
  EXPECT_EQ(rig.window.calls, (Strings{"destroy companion", "function keys"}));
  EXPECT_FALSE(rig.Key(2).IsHidden());

  RefreshRig failing;
  // When the companion cannot be made, the error message follows directly after the attempt.
  failing.window.companionCanBeMade = false;
  failing.SetEntries({{10001, 1}, {10002, 1}}, 1);
  failing.Refresh();
  EXPECT_EQ(failing.window.calls[1], "message CDesksetDlg::OnInitDialog: Error creating Split Screen dialog");
}

TEST(PanelRefresh, TheCompanionShowsTheSelectorsFromTheSplitAndSendsTheLeftOffs) {
  RefreshRig rig;
  rig.window.companion = true;
  // Bit 7 stands for label 10007, which is 0x2717, so the companion sends its talk-off as "5001 17
  // 27".
  rig.session.sets.SetBit(PanelBitSet::TalkRestore, 7);
  rig.SetEntries({{10001, 1}, {10002, 1}, {10003, 2}}, 1);
  rig.Refresh();
  EXPECT_TRUE(rig.Key(0).IsHidden());
  EXPECT_FALSE(rig.Key(1).IsHidden());
  EXPECT_FALSE(rig.Key(2).IsHidden());
  EXPECT_TRUE(rig.view.Key(24).IsHidden());
  EXPECT_EQ(rig.session.requests, (Strings{"5001 17 27"}));
  EXPECT_EQ(rig.window.calls, (Strings{"function keys", "voice activity"}));

  // The main window leaves the offs to its companion.
  RefreshRig main;
  main.window.hasCompanion = true;
  main.session.sets.SetBit(PanelBitSet::ListenRestore, 7);
  main.SetEntries({{10001, 1}}, 1);
  main.Refresh();
  EXPECT_TRUE(main.session.requests.empty());
  // Key 24 carries the client's own name in the main window, whereas the companion above hides it.
  EXPECT_EQ(main.view.Key(24).Legend(0), "Alice");
}

TEST(PanelRefresh, PanelModelsAndNoControlsHideTheVolumeKey) {
  for (bool hidden : {false, true}) {
    RefreshRig rig({.noControls = hidden, .panelModel = false});
    rig.SetEntries({{10001, 1}});
    rig.Refresh();
    EXPECT_EQ(rig.view.Key(10).IsHidden(), hidden);
  }
  RefreshRig model({.noControls = false, .panelModel = true});
  model.SetEntries({{10001, 1}});
  model.Refresh();
  // A panel model hides the volume key even with controls allowed, and also makes it inactive.
  EXPECT_TRUE(model.view.Key(10).IsHidden());
  EXPECT_TRUE(model.view.Key(10).IsInactive());
}

TEST(PanelRefresh, TheHotKeyTableHoldsExactlyTheShownSelectorsKeys) {
  RefreshRig rig;
  rig.SetEntries({{10001, 1, 0, HotKey(kVirtualKeyF5, kCtrlBit)},
                  {10002, 1, 0, HotKey('A', 7)},
                  {10003, 2, 0, HotKey(kVirtualKeyF5, 0)}},
                 2);
  rig.Refresh();
  // The split at 2 leaves the third selector to the companion, so its plain F5 must not be
  // registered here.
  EXPECT_EQ(rig.hotKeys.RegisteredCount(), 2);
  EXPECT_EQ(rig.hotKeys.SelectorOf(kVirtualKeyF5, {.ctrl = true}), 0);
  EXPECT_EQ(rig.hotKeys.SelectorOf('A', {true, true, true}), 1);
  EXPECT_EQ(rig.hotKeys.SelectorOf(kVirtualKeyF5, {}), -1);
  EXPECT_EQ(rig.grabber.grabs.size(), 2u);

  rig.SetEntries({{10003, 2, 0, HotKey(kVirtualKeyF5, 0)}});
  rig.Refresh();
  EXPECT_EQ(rig.hotKeys.RegisteredCount(), 1);
  // The table is rebuilt by each refresh: Ctrl+F5 and A are given up, and plain F5 now names
  // selector 0.
  EXPECT_EQ(rig.hotKeys.SelectorOf(kVirtualKeyF5, {.ctrl = true}), -1);
  EXPECT_EQ(rig.hotKeys.SelectorOf(kVirtualKeyF5, {}), 0);
  EXPECT_FALSE(rig.hotKeys.IsKeyInUse('A'));
  ASSERT_EQ(rig.grabber.grabs.size(), 1u);
  EXPECT_EQ(rig.grabber.grabs[0].virtualKey, kVirtualKeyF5);
}

}  // namespace
}  // namespace orun
