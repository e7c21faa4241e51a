/*
 * Drives the panel's notification handling through the window logic and reads the result from the
 * keys, the recorded requests and the log. A test builds a PanelServicesRig, opens it on kKeys,
 * latches key parts where the case needs them and then sends a command id with a packed 32-bit
 * word. Handling a command may post further ones, so the state is read either before those are
 * delivered or after Pump. Blink checks move the rig's manual clock, so the point at which they
 * are made is part of the test.
 */
#include "deskset/CPanelNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/records/ClientOptionsRecord.h"
#include "deskset/tests/PanelServicesRig.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
using test::Entry;
using test::PanelServicesRig;
using namespace panel;

constexpr std::uint32_t kBob = 10001, kCarol = 10002;
// The patterns are samples at 50, 100 and so on to 550 ms after a blink starts, because Blinks
// moves the clock before it looks. With 250 ms lit and 250 ms dark, 50 to 200 give four '#', 250
// to 450 give five '.', and 500 and 550 give two '#'. Time passing between the start of the blink
// and the first sample would shift the text.
const std::string kFast = "####.....##";  // 250/250
const std::string kSlow = "##.........";  // 150/1850
const std::string kEven = "#########..";  // 500/500
const std::string kUnlit = "...........";

// Packs a status word: the label in bits 0-15, the status from bit 16 and the on flag in bit 24.
// Bob's label 10001 is 0x2711, so Status(kBob, 2, true) is 0x01022711.
std::uint32_t Status(std::uint32_t label, std::uint32_t status, bool on) {
  return label | status << 16 | (on ? 1u : 0u) << 24;
}

// Compares whole log lines, so the text must be spelled exactly as the fakes write it.
bool Logged(const PanelServicesRig& rig, const std::string& line) {
  return std::count(rig.log.begin(), rig.log.end(), line) > 0;
}

// Bob on a talk key (0), a split key (1) and a listen key (2); Carol on a talk key (3).
const std::vector<Entry> kKeys{{10001, 1}, {10001, 3}, {10001, 2}, {10002, 1}};

TEST(PanelNotifications, CallNotificationOnAndOff) {
  struct Case {
    const char* what;
    std::uint8_t flags6;
    int talking;  // a selector whose talk is on before, or -1
    bool minimized;
    std::uint32_t value;
    std::string blinking;  // selectors 0-3 right after the notification: 'B' blinking
    // A request reads as its number and its payload bytes: 11 27 00 00 is label 10001 with the low
    // byte first. 5000 goes out when the talk is turned on and 5001 when it is turned off.
    Strings requests;      // once the posted presses have passed the key road
    Strings blinks;        // selectors 0-3 then
    bool raised;
    bool restored;
  } const cases[] = {
      {"both talk keys blink, the window comes forward", 0, -1, false, kBob, "BB--", {},
       {kFast, kFast, kUnlit, kUnlit}, true, false},
      // The talk the option turns on ends its key's blink when its press arrives.
      {"the option talks on the first only; both blink", kActivateTalkSelectorOnCallNotification, -1, false, kBob,
       "BB--", {"5000 11 27 00 00"}, {kUnlit, kFast, kUnlit, kUnlit}, true, false},
      {"a talking key neither blinks nor raises", 0, 0, false, kBob, "-B--", {}, {kUnlit, kFast, kUnlit, kUnlit}, true,
       false},
      {"minimised: restored, not raised", 0, -1, true, kBob, "BB--", {}, {kFast, kFast, kUnlit, kUnlit}, false, true},
      {"bits above the label are not the label", 0, -1, false, 0x7F000000u | kBob, "BB--", {},
       {kFast, kFast, kUnlit, kUnlit}, true, false},
      {"an unknown label changes nothing", kActivateTalkSelectorOnCallNotification, -1, false, 0xFFFF, "----", {},
       {kUnlit, kUnlit, kUnlit, kUnlit}, false, false},
      {"a label below 10000 changes nothing", 0, -1, false, 5000, "----", {}, {kUnlit, kUnlit, kUnlit, kUnlit}, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelServicesRig rig;
    rig.Open(kKeys, 0, c.flags6);
    if (c.talking >= 0) rig.Latch(c.talking, 1);
    // Open has cleared the requests already, but a talk latched by hand comes after it. What is
    // compared below has to come from the notification alone.
    rig.session.requests.clear();
    rig.view.minimized = c.minimized;
    // OnCommand and not Notify, which would deliver the posted presses at once. In the second case
    // Bob's talk key blinks at this moment and stops when the option's press arrives, so both
    // moments are checked.
    rig.logic->OnCommand(kCallNotificationOn, c.value);
    std::string blinking;
    // Reads the blink state without a tick, so the clock stands still and the patterns compared
    // after Pump begin at their first sample.
    for (int s = 0; s < 4; ++s) blinking += rig.keys.Key(PanelServicesRig::kFirst + s).IsBlinking() ? 'B' : '-';
    EXPECT_EQ(blinking, c.blinking);
    rig.Pump();
    EXPECT_EQ(rig.session.TakeRequests(), c.requests);
    EXPECT_EQ(rig.Blinks(4), c.blinks);
    EXPECT_EQ(Logged(rig, "raise"), c.raised);
    EXPECT_EQ(Logged(rig, "topmost on"), c.raised) << "keep-above on and off";
    EXPECT_EQ(Logged(rig, "restored"), c.restored);
    // Asks for kBob and not for c.value: with 0x7F in the top byte of the word, the set must still
    // hold the bare label.
    EXPECT_EQ(rig.notifications.IsCallNotified(kBob), c.blinking != "----");

    // Off: the set, the talk the option turned on, every blink.
    rig.Notify(kCallNotificationOff, c.value);
    EXPECT_FALSE(rig.notifications.IsCallNotified(kBob));
    EXPECT_EQ(rig.Blinks(4), (Strings{kUnlit, kUnlit, kUnlit, kUnlit}));
    // The 5001 is due just where the option sent a 5000. In the third case the operator's latch
    // made the talk, so no request is expected and the talk must outlast the notification.
    const bool talkedByOption = !c.requests.empty();
    EXPECT_EQ(rig.session.TakeRequests(), talkedByOption ? Strings{"5001 11 27 00 00"} : Strings{});
    EXPECT_EQ(rig.selectors.Road().IsTalkOn(0), c.talking == 0) << "a talk of the operator's own stays";
  }
}

TEST(PanelNotifications, AlwaysOnTopIsRaisedWithoutKeepAboveAndNoCallNotificationIgnoresCalls) {
  PanelServicesRig onTop;
  (void)onTop.profile.SetAlwaysOnTop(true);
  onTop.Open(kKeys);
  onTop.Notify(kCallNotificationOn, kBob);
  EXPECT_TRUE(Logged(onTop, "raise"));
  // Switching keep-above off after the raise would take away the setting that the profile asks
  // for.
  EXPECT_FALSE(Logged(onTop, "topmost off"));

  DesksetDlgOptions options;
  options.noCallNotification = true;
  PanelServicesRig rig(options);
  // With the talk option set, a call that was handled would leave requests 5000 and 5001 behind,
  // even though the off clears its blink before the checks.
  rig.Open(kKeys, 0, kActivateTalkSelectorOnCallNotification);
  // Any companion will do: posts to it are only recorded.
  rig.logic->SetCompanion(rig.logic.get());
  rig.Notify(kCallNotificationOn, kBob);
  rig.Notify(kCallNotificationOff, kBob);
  EXPECT_EQ(rig.Blinks(1)[0], kUnlit);
  EXPECT_TRUE(rig.session.requests.empty());
  EXPECT_FALSE(rig.notifications.IsCallNotified(kBob));
  EXPECT_TRUE(rig.view.companionPosts.empty()) << "not forwarded either";
  // Other notifications still reach the companion.
  rig.Notify(kSelectorStatus, Status(kBob, 0, true));
  EXPECT_EQ(rig.view.companionPosts.size(), 1u);
  // The companion pointer leads back to the logic itself, so it is taken out before the rig
  // destroys that object.
  rig.logic->SetCompanion(nullptr);
}

TEST(PanelNotifications, AutomaticPageSwitchBringsTheKeyIntoView) {
  for (const bool option : {false, true}) {
    SCOPED_TRACE(option);
    PanelServicesRig rig;
    rig.Open(kKeys, option ? kAutomaticPageSwitchOnCallNotification : 0);
    // As if the split key were on another page.
    rig.keys.Key(PanelServicesRig::kFirst + 1).SetShown(false);
    // Drops what was recorded while the panel opened, so the list compared below holds the
    // notification's own calls.
    rig.window.calls.clear();
    rig.Notify(kCallNotificationOn, kBob);
    EXPECT_EQ(rig.keys.Key(PanelServicesRig::kFirst + 1).IsShown(), option) << "laid out to reveal it";
    EXPECT_EQ(rig.window.calls, option ? Strings{"function keys"} : Strings{});
    // The hidden key blinks with or without the option, which decides only whether it is brought
    // into view.
    EXPECT_EQ(rig.Blinks(2)[1], kFast);
  }
}

// The rows give the rule for the split key. Status 0 blinks fast and status 1 slowly unless the
// key talks, while status 2 blinks evenly if it talks or listens. An off for 0, 1 or 2 ends the
// running blink. Status 3 is ignored, so a blink set before it goes on.
TEST(PanelNotifications, SelectorStatusByStatusStateAndTheKeysParts) {
  struct Case {
    const char* what;
    std::uint32_t status;
    bool on;
    std::uint32_t latched;  // bits latched on the split key first (1 talk, 2 listen)
    bool blinkingBefore;
    std::string blink;
  } const cases[] = {
      {"0 on, not talking", 0, true, 0, false, kFast},
      {"0 on, talking", 0, true, 1, false, kUnlit},
      {"0 on, listening", 0, true, 2, false, kFast},
      {"0 off", 0, false, 0, true, kUnlit},
      {"1 on, not talking", 1, true, 0, false, kSlow},
      {"1 on, talking changes nothing", 1, true, 1, false, kUnlit},
      {"1 off stops the blink all the same", 1, false, 1, true, kUnlit},
      {"2 on, idle", 2, true, 0, false, kUnlit},
      {"2 on, listening", 2, true, 2, false, kEven},
      {"2 on, talking", 2, true, 1, false, kEven},
      {"2 off", 2, false, 3, true, kUnlit},
      {"3 on does nothing", 3, true, 0, false, kUnlit},
      {"3 off does nothing", 3, false, 0, true, kFast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelServicesRig rig;
    rig.Open(kKeys);
    if (c.latched != 0) rig.Latch(1, c.latched);
    // Starts the blink directly in the blinker, so that the off rows have something to stop. It is
    // the 250/250 blink, as the last row shows by leaving it running.
    if (c.blinkingBefore) rig.blinker.Blink(1, kCallNotificationBlink);
    rig.Notify(kSelectorStatus, Status(kBob, c.status, c.on));
    EXPECT_EQ(rig.Blinks(2)[1], c.blink);
    EXPECT_FALSE(Logged(rig, "raise")) << "a status only restores";
  }
  PanelServicesRig minimized;
  minimized.Open(kKeys);
  minimized.view.minimized = true;
  minimized.Notify(kSelectorStatus, Status(kBob, 0, true));
  EXPECT_TRUE(Logged(minimized, "restored"));
  // Every type: the listen key blinks too.
  minimized.Notify(kSelectorStatus, Status(0xFFFF, 0, true));
  // The second status carried 0xFFFF, which is no key's label here. The blinks seen are those from
  // Bob's status: his three keys, and not Carol's.
  EXPECT_EQ(minimized.Blinks(4), (Strings{kFast, kFast, kFast, kUnlit}));
}

TEST(PanelNotifications, RemoteTalkReleaseLetsGoOfTheLabelsTalksOnly) {
  PanelServicesRig rig;
  rig.Open(kKeys);
  rig.Latch(0, 1);
  // Bits 3 latch talk and listen together, so the release must clear one part of the key and keep
  // the other.
  rig.Latch(1, 3);
  rig.Latch(3, 1);
  rig.Notify(kRemoteTalkRelease, kBob);
  EXPECT_FALSE(rig.selectors.Road().IsTalkOn(0));
  EXPECT_FALSE(rig.selectors.Road().IsTalkOn(1));
  EXPECT_TRUE(rig.selectors.Road().IsListenOn(1)) << "the listen part stays";
  EXPECT_TRUE(rig.selectors.Road().IsTalkOn(3)) << "Carol's talk stays";
  // 0x8000 | 10001 is 42769, a label that no key here carries, so a release for it must not end
  // Carol's talk.
  rig.Notify(kRemoteTalkRelease, 0x8000 | kBob);
  EXPECT_TRUE(rig.selectors.Road().IsTalkOn(3));
}

TEST(PanelNotifications, VoiceActivityHighlightsByTheListenRule) {
  struct Case {
    const char* what;
    std::uint8_t flags2;
    std::uint32_t label;
    std::string lit;  // selectors 0-3 after "active"
  } const cases[] = {
      {"any type", 0, kBob, "LLL-"},
      {"listens only by option", kShowVoiceActivityIndicationOnListensOnly, kBob, "-LL-"},
      {"listens only by Carol's listen-only name", 0, kCarol, "----"},
      {"an unknown label", 0, 0xFFFF, "----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelServicesRig rig;
    // Gives Carol a listen-only name, which by itself limits her highlight to listening keys. Her
    // one key, selector 3, is a talk key, so nothing lights for her. The record is stored before
    // Open so that the panel opens with it.
    tagLabelInfo carol = test::LabelRecord(10002, 0, 0, 0, 2, 10);
    const std::u16string listenName = u"Carol L";
    std::copy(listenName.begin(), listenName.end(), carol.selectorNameListenOnly);
    rig.tables.SetLabelRecord(10002, &carol, sizeof carol);
    rig.Open(kKeys, c.flags2);
    // Bit 16 means active. The same label sent below without that bit ends the activity and must
    // clear the highlights.
    rig.Notify(kVoiceActivity, c.label | 1u << 16);
    std::string lit;
    for (int s = 0; s < 4; ++s) lit += rig.Highlighted(s) ? 'L' : '-';
    EXPECT_EQ(lit, c.lit);
    rig.Notify(kVoiceActivity, c.label);
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(rig.Highlighted(s)) << s;
  }
}

TEST(PanelNotifications, VoiceActivityAndCallsDuringAnEditModeAreShownWhenItEnds) {
  PanelServicesRig rig;
  rig.Open(kKeys);
  rig.SetMode(1);
  rig.Notify(kVoiceActivity, kBob | 0x10000);
  rig.Notify(kCallNotificationOn, kCarol);
  EXPECT_FALSE(rig.Highlighted(0)) << "only remembered while editing";
  EXPECT_TRUE(rig.notifications.IsVoiceActive(kBob));
  rig.blinker.StopBlink(3);  // as the edit mode's refresh leaves it
  rig.SetMode(0);
  // The mode has to be 0 by now, since activity is only remembered during an edit mode. Both steps
  // are made by hand because the rig's edit modes merely record calls.
  rig.notifications.OnEditModeEnded();
  EXPECT_TRUE(rig.Highlighted(0));
  // No tick has passed since the blink was started again, so the pattern begins at its first
  // sample.
  EXPECT_EQ(rig.Blinks(4)[3], kFast);

  // A refresh in mode 0 rebuilds the keys; the window then shows the set again.
  for (int s = 0; s < 3; ++s) rig.keys.SetHighlight(PanelServicesRig::kFirst + s, false);
  rig.window.calls.clear();
  rig.Notify(kConfigurationChange, 0);
  EXPECT_EQ(rig.window.calls, (Strings{"function keys", "voice activity"}));
  // The window double only records "voice activity", so the test itself makes the call that brings
  // the highlights back from the remembered set.
  rig.notifications.ShowVoiceActivity();
  EXPECT_TRUE(rig.Highlighted(0));
  EXPECT_FALSE(rig.Highlighted(3));
}

TEST(PanelNotifications, NewAssignmentsAndConfigurationChangesCompleteTheEditModes) {
  struct Case {
    int mode;
    Strings assignments;  // edit-mode calls for 33006
    Strings change;       // for 33002
  } const cases[] = {
      {0, {}, {}},
      {1, {"leave party line"}, {}},
      {2, {"leave party line"}, {}},
      {3, {}, {"re-enter 3"}},
      {4, {}, {"re-enter 4"}},
      {5, {}, {"re-enter 5"}},
      {6, {}, {"re-enter 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PanelServicesRig rig;
    rig.Open(kKeys);
    rig.Latch(0, 1);
    rig.keys.SetFunctionKeyState(1010, false, true, 0);  // the party-line key lit
    rig.SetMode(c.mode);
    // Sent without Pump, because the assignments post a 33002 whose effect is checked separately
    // below. Modes 1 and 2 answer this first step by leaving party-line editing; modes 3 to 6
    // answer the 33002 by entering again.
    rig.logic->OnCommand(kSelectorAssignments, 0);
    // Command 32779 can reach the edit modes too but is not part of the table, so its records are
    // removed before both comparisons.
    std::erase(rig.editModes.calls, "command 32779");
    EXPECT_EQ(rig.editModes.calls, c.assignments);
    EXPECT_EQ(rig.keys.Key(13).PairIndex(), c.assignments.empty() ? 1 : 0) << "face 1011";
    rig.editModes.calls.clear();
    rig.Pump();  // the posted 33002 (and the refresh's presses, which go to the edit modes in modes 1-6)
    std::erase(rig.editModes.calls, "command 32779");
    EXPECT_EQ(rig.editModes.calls, c.change);
  }
}

TEST(PanelNotifications, SystemOptionsGiveTheVoiceActivityColours) {
  PanelServicesRig rig;
  rig.Open(kKeys);
  // Set after Open, so the colours can reach the key settings only through the notification.
  rig.windowSession.voiceText = 0x102030;
  rig.windowSession.voiceBackground = 0x405060;
  rig.Notify(kSystemOptions, 0);
  EXPECT_EQ(rig.keys.Settings().HighlightText(), 0x102030u);
  EXPECT_EQ(rig.keys.Settings().HighlightBackground(), 0x405060u);
}

TEST(PanelNotifications, MalformedNotificationWordsChangeNothing) {
  PanelServicesRig rig;
  rig.Open(kKeys, kShowVoiceActivityIndicationOnListensOnly, kActivateTalkSelectorOnCallNotification);
  std::uint32_t seed = 12345;
  const int ids[] = {kCallNotificationOn, kCallNotificationOff, kSelectorStatus, kRemoteTalkRelease, kVoiceActivity};
  for (int i = 0; i < 2000; ++i) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same in each run. The label
    // is taken from bits 8-23, and the seed's upper half fills the bits above the label, which
    // varies the status and on flags as well.
    seed = seed * 1103515245u + 12345u;
    // Labels outside 10000-29999 only: below, above, negative.
    std::uint32_t label = seed >> 8 & 0xFFFF;
    // Moves 10000-29999 to 40000-59999, which still fits in 16 bits: 12000 becomes 42000.
    if (label >= 10000 && label <= 29999) label += 30000;
    rig.Notify(ids[i % 5], (seed & 0xFFFF0000u) | label);
  }
  for (int s = 0; s < 4; ++s) {
    EXPECT_FALSE(rig.Highlighted(s));
  }
  // Three ticks are enough, as the fast, slow and even blinks are all lit at the first one.
  EXPECT_EQ(rig.Blinks(4, 3), (Strings{"...", "...", "...", "..."}));
  EXPECT_TRUE(rig.session.requests.empty());
}

}  // namespace
}  // namespace orun
