/*
 * Drives the panel's edit modes through a CEditModesRig, feeding in numbered commands and key
 * clicks and advancing a simulated clock. The modes come in pairs: 1 and 2 are party-line editing
 * before and after a line is chosen, 3 and 4 selector assignment, 5 and 6 relocation, and 0 means
 * no editing. Requests to the server are recorded as text, so the helpers build the expected text
 * byte for byte, and taking the requests empties the record for the next step. The seven selectors
 * start as Crew, Gate, the SIP line, Bob, Ops, Gate again and Phone, and the click numbers are
 * indexes into that order.
 */
#include "deskset/CPanelEditModes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deskset/tests/EditModesFixture.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using namespace test;
using panel::kEditTimeoutTimer;
using panel::kPartyLineBlinkTimer;

// "6025 p10001 11 27 ..." as the recording session writes a request.
std::string Request(int id, int parameter, const std::vector<std::uint8_t>& bytes) {
  std::string line = std::to_string(id);
  // Parameter 0 leaves the p part out altogether, so a request without a parameter reads "2004
  // ..." and not "2004 p0 ...".
  if (parameter != 0) line += " p" + std::to_string(parameter);
  for (const std::uint8_t b : bytes) {
    // Four characters hold a space, two hex digits and the terminator; a byte never needs more
    // digits than that.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", b);
    line += hex;
  }
  return line;
}

// A membership list: party line, then {client, mode} entries of ten bytes.
std::vector<std::uint8_t> Membership(int partyLine, const std::vector<std::pair<int, int>>& members) {
  // The header is four bytes: the party line low byte first, the member count and a zero. 10001 is
  // 0x2711 and so gives 11 27.
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(partyLine & 0xFF), static_cast<std::uint8_t>(partyLine >> 8),
                                  static_cast<std::uint8_t>(members.size()), 0};
  for (const auto& [client, mode] : members) {
    // The client goes into a single byte here, so ids passed in must stay below 256. Three members
    // make 4 + 3 * 10 = 34 bytes.
    const std::vector<std::uint8_t> entry{static_cast<std::uint8_t>(client), 0, static_cast<std::uint8_t>(mode),
                                          0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// The selector block as 2001 carries it for the order of label ids given.
std::string Assignments(const CEditModesRig& rig) {
  tagSelectorAssignments block{};
  // The tables report how many bytes of the block are in use, and exactly that many go into the
  // expected request.
  const std::size_t size = rig.tables.GetSelectorAssignmentsRecord(0, block);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
  return Request(2001, rig.session.clientIndex, {bytes, bytes + size});
}

// Checks the seven starting positions, whatever the number of selectors left after a deletion. It
// is not the opposite of NonePassive: with some keys passive and others not, both return false, so
// a half-finished change fails either check.
bool AllPassive(const CEditModesRig& rig) {
  for (int s = 0; s < 7; ++s)
    if (!rig.Key(s).IsPassive()) return false;
  return true;
}

bool NonePassive(const CEditModesRig& rig) {
  for (int s = 0; s < 7; ++s)
    if (rig.Key(s).IsPassive()) return false;
  return true;
}

std::uint32_t Text(const CSkinButton& key) { return key.TextColour(); }
std::uint32_t Background(const CSkinButton& key) { return key.BackgroundColour(); }

// Follows one edit from start to end: enter the mode, choose Crew, receive its members, toggle
// some, press Crew again. The toggles are kept locally, and a single 6025 request carries the
// outcome.
TEST(PanelEditModes, PartyLineEditingAsksForTheMembersColoursThemAndSendsEachClientOnce) {
  CEditModesRig rig;
  // Taken before the mode is entered, so the later checks compare with the colours the keys had
  // outside editing. Selector 2 gets its own pair because its label brings its own colours.
  const std::uint32_t defaultText = Text(rig.Key(1)), defaultBackground = Background(rig.Key(1));
  const std::uint32_t lineText = Text(rig.Key(2)), lineBackground = Background(rig.Key(2));
  rig.Command(32884);
  EXPECT_EQ(rig.modes.Mode(), 1);
  EXPECT_TRUE(AllPassive(rig));
  EXPECT_TRUE(rig.window.Running(kPartyLineBlinkTimer));
  EXPECT_EQ(rig.window.timers[kEditTimeoutTimer].period, 20000);

  rig.Click(3);
  EXPECT_EQ(rig.modes.Mode(), 1) << "a panel client is no party line";
  EXPECT_TRUE(rig.session.TakeRequests().empty());
  EXPECT_EQ(rig.Key(3).PartBits(), 0u) << "a passive key does not change";

  // Choosing a party line moves from mode 1 to 2, reverses its key and asks for the members with
  // 6023.
  rig.Click(0);
  EXPECT_EQ(rig.modes.Mode(), 2);
  EXPECT_TRUE(rig.Key(0).IsReversed());
  EXPECT_EQ(rig.session.TakeRequests(), std::vector<std::string>{"6023 p10001"}) << "no payload";

  // Gate (client 5) on selectors 1 and 5: the first is marked. Client 42 is
  // not on the panel and client 8 (Phone) is.
  rig.editSession.partyLineBuffer = Membership(kCrew, {{5, 3}, {42, 1}, {8, 2}});
  // The membership is picked up from the session's buffer when 33014 arrives, so the buffer has to
  // be filled first.
  rig.Command(33014);
  EXPECT_EQ(Text(rig.Key(1)), 0x112233u) << "the party line's colours";
  EXPECT_EQ(Background(rig.Key(1)), 0x445566u);
  EXPECT_EQ(Background(rig.Key(6)), 0x445566u);
  EXPECT_EQ(Background(rig.Key(5)), defaultBackground) << "only the first selector of a member";

  rig.Click(2);  // the SIP line joins; its label has colours of its own, and the key is left alone
  EXPECT_EQ(Text(rig.Key(2)), lineText);
  EXPECT_EQ(Background(rig.Key(2)), lineBackground);
  rig.Click(6);  // the phone leaves
  EXPECT_EQ(Text(rig.Key(6)), defaultText);
  EXPECT_EQ(Background(rig.Key(6)), defaultBackground);
  rig.Click(3);  // a panel client is no member the operator toggles
  rig.Click(5);  // Gate's second selector: Gate stays listed once
  // Four clicks on members and non-members have sent nothing; the changes wait for the closing
  // click on Crew.
  EXPECT_TRUE(rig.session.TakeRequests().empty());

  rig.Click(0);  // the chosen party line again: the update, and editing ends
  // The comparison covers order as well as content. Client 42 keeps mode 1 although no key shows
  // it, Gate keeps mode 3, the SIP line has joined as client 6 with mode 3, and client 8 is gone.
  EXPECT_EQ(rig.session.TakeRequests(),
            std::vector<std::string>{Request(6025, kCrew, Membership(kCrew, {{42, 1}, {5, 3}, {6, 3}}))});
  EXPECT_EQ(rig.modes.Mode(), 0);
  EXPECT_FALSE(rig.Key(0).IsReversed());
  EXPECT_EQ(Background(rig.Key(1)), defaultBackground) << "the members' colours given back";
  EXPECT_EQ(Background(rig.Key(5)), defaultBackground);
  EXPECT_EQ(Background(rig.Key(2)), lineBackground);
  EXPECT_TRUE(NonePassive(rig));
  // Key 13 is the one that switches party-line editing; its face must fall back to idle when
  // editing ends from a selector click instead of from the key itself.
  EXPECT_EQ(rig.view.Key(13).PairIndex(), 0) << "face 1011";
  EXPECT_FALSE(rig.window.Running(kPartyLineBlinkTimer));
  EXPECT_FALSE(rig.window.Running(kEditTimeoutTimer));
  const std::vector<std::string> calls = rig.window.TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "call notifications"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "voice activity"), calls.end());
}

// Switches from Crew to Ops in the middle of an edit. Crew's list has to go out before the members
// of Ops are asked for, and an answer that no longer fits the chosen line must not be taken as its
// membership.
TEST(PanelEditModes, AnotherPartyLineSendsTheFirstUpdateAndAsksForTheSecond) {
  CEditModesRig rig;
  rig.Command(32884);
  rig.Click(0);
  rig.editSession.partyLineBuffer = Membership(kCrew, {{5, 3}});
  rig.Command(33014);
  (void)rig.session.TakeRequests();
  rig.Click(4);
  // The order is part of the check: the update for 10001 first, then the question about 10005.
  EXPECT_EQ(rig.session.TakeRequests(),
            (std::vector<std::string>{Request(6025, kCrew, Membership(kCrew, {{5, 3}})), "6023 p10005"}));
  EXPECT_EQ(rig.modes.Mode(), 2);
  EXPECT_FALSE(rig.Key(0).IsReversed());
  EXPECT_TRUE(rig.Key(4).IsReversed());

  // A late answer for Crew changes nothing now that Ops is chosen.
  rig.Command(33014);
  // The buffer still holds Crew's list here, so Ops has no members of its own yet when Gate is
  // clicked.
  rig.Click(1);
  // Ops pressed again before its members arrived: nothing is sent, which
  // would have dropped every member the panel does not show.
  {
    CTraceCapture trace;
    rig.Click(4);
  }
  EXPECT_TRUE(rig.session.TakeRequests().empty());
  EXPECT_EQ(rig.modes.Mode(), 0);
}

// The chosen key is reversed for the first 500 ms of a 5,000 ms cycle and plain for the rest. The
// steps add up to 400, 500, 4,900, 5,000 and 5,500 ms after the click.
TEST(PanelEditModes, TheChosenKeyBlinksOffAtHalfASecondAndOnAgainAtFive) {
  CEditModesRig rig;
  rig.Command(32884);
  rig.Click(0);
  rig.window.Advance(400);
  EXPECT_TRUE(rig.Key(0).IsReversed());
  rig.window.Advance(100);
  EXPECT_FALSE(rig.Key(0).IsReversed());
  // 4,900 ms in total, the last step checked before the cycle ends.
  rig.window.Advance(4400);
  EXPECT_FALSE(rig.Key(0).IsReversed());
  rig.window.Advance(100);
  EXPECT_TRUE(rig.Key(0).IsReversed()) << "5,000 ms: on again, and the count starts over";
  rig.window.Advance(500);
  EXPECT_FALSE(rig.Key(0).IsReversed());
}

// Each case stops 100 ms short of the time-out and then crosses it. With a click at 15 s the mode
// ends 20 s after that click, 35 s after the command; without one it ends at 20 s, reached as
// 15,000 + 4,900 + 100.
TEST(PanelEditModes, TwentySecondsWithoutActionLeaveEveryMode) {
  struct Case {
    const char* what;
    int key;
    int selector;  // pressed at 15 s; -1 none
    int mode;      // before the time-out
    const char* leaving;  // the call that shows the mode was left
  } const cases[] = {
      {"party-line editing", 32884, 0, 2, "refresh"},
      {"party-line editing, nothing chosen", 32884, -1, 1, "refresh"},
      {"selector assignment", 33015, 3, 4, "close dialog"},
      {"selector relocation", 33016, 3, 6, "refresh"},
  };
  for (const Case& c : cases) {
    CEditModesRig rig;
    rig.Command(c.key);
    rig.window.Advance(15000);
    if (c.selector >= 0) rig.Click(c.selector);
    EXPECT_EQ(rig.modes.Mode(), c.mode) << c.what;
    // Calls made on entering the mode are dropped here, so a "refresh" found further down belongs
    // to leaving it.
    rig.window.TakeCalls();
    rig.editSession.calls.clear();
    rig.window.Advance(c.selector >= 0 ? 19900 : 4900);
    EXPECT_EQ(rig.modes.Mode(), c.mode) << c.what << ": every action restarts the time-out";
    rig.window.Advance(100);
    EXPECT_EQ(rig.modes.Mode(), 0) << c.what;
    std::vector<std::string> calls = rig.window.TakeCalls();
    // Leaving shows up in the window's calls for some modes and in the session's for assignment,
    // which closes its dialog; joining both lists lets one search serve every case.
    calls.insert(calls.end(), rig.editSession.calls.begin(), rig.editSession.calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.leaving), calls.end()) << c.what;
    EXPECT_FALSE(rig.window.Running(kEditTimeoutTimer)) << c.what;
    EXPECT_FALSE(rig.Key(c.selector >= 0 ? c.selector : 0).IsReversed()) << c.what;
    EXPECT_TRUE(NonePassive(rig)) << c.what;
  }
}

// A moved selector ends up in front of the one it was dropped on. Moving 2 onto 5 takes the SIP
// line out first, which shifts the target to 4, so it lands there; moving 5 onto 1 shifts nothing
// and it lands at 1. The bottom bar deletes in assignment but merely cancels the choice in
// relocation.
TEST(PanelEditModes, RelocationMovesDeletesAndSendsTheBlock) {
  const std::vector<int> start{kCrew, kGate, kLine, kBob, kOps, kGate, kPhone};
  struct Case {
    const char* what;
    int key;                 // 33015 assignment or 33016 relocation
    int selected;
    int target;              // a selector, or -1 below the keys, -2 the bottom bar
    std::vector<int> order;  // afterwards
    bool sent;
    int mode;
  } const cases[] = {
      {"2 onto 5 lands at 4", 33016, 2, 5, {kCrew, kGate, kBob, kOps, kLine, kGate, kPhone}, true, 5},
      {"5 onto 1", 33016, 5, 1, {kCrew, kGate, kGate, kLine, kBob, kOps, kPhone}, true, 5},
      {"a click below the keys moves it to the end", 33016, 1, -1,
       {kCrew, kLine, kBob, kOps, kGate, kPhone, kGate}, true, 5},
      {"the bottom bar in relocation only ends the choice", 33016, 1, -2, start, false, 5},
      {"assignment: 0 onto 3", 33015, 0, 3, {kGate, kLine, kCrew, kBob, kOps, kGate, kPhone}, true, 3},
      {"assignment: the bottom bar deletes", 33015, 2, -2, {kCrew, kGate, kBob, kOps, kGate, kPhone}, true, 3},
  };
  for (const Case& c : cases) {
    CEditModesRig rig;
    rig.Command(c.key);
    rig.Click(c.selected);
    // The mode with a selector chosen is one above its resting mode: 3 becomes 4 and 5 becomes 6.
    EXPECT_EQ(rig.modes.Mode(), c.mode + 1) << c.what;
    EXPECT_TRUE(rig.Key(c.selected).IsReversed()) << c.what;
    EXPECT_TRUE(rig.session.TakeRequests().empty()) << c.what;
    rig.window.TakeCalls();
    if (c.target >= 0) {
      rig.Click(c.target);
    } else {
      // Neither place belongs to a selector key, so these clicks are given as points instead of
      // key indexes.
      const SkinPoint p = c.target == -1 ? rig.BelowTheKeys() : rig.BottomBar();
      rig.ClickAt(p.x, p.y);
    }
    EXPECT_EQ(rig.Order(), c.order) << c.what;
    EXPECT_EQ(rig.modes.Mode(), c.mode) << c.what;
    EXPECT_EQ(rig.modes.SelectedSelector(), -1) << c.what;
    // Looks at the position first clicked, which may show a different label by now; the reversal
    // must not stay behind there.
    EXPECT_FALSE(rig.Key(c.selected).IsReversed()) << c.what;
    // After the deletion six selectors are left, yet the seventh key has to be passive as well.
    EXPECT_TRUE(AllPassive(rig)) << c.what << ": still editing";
    const std::vector<std::string> sent = rig.session.TakeRequests();
    if (c.sent) {
      // Stops the test before sent[0] would read an empty list.
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0], Assignments(rig)) << c.what << ": the whole block, with this client's index";
    } else {
      EXPECT_TRUE(sent.empty()) << c.what;
    }
  }
}

// Deletes the last selector in assignment mode and follows the notifications that come of it. The
// mode must survive them: it ends at 3 with nothing chosen, and record 0 is down from seven
// selectors to six.
TEST(PanelEditModes, ADeletionLetsTheSessionAnnounceNewAssignments) {
  CEditModesRig rig;
  rig.session.clientIndex = 0;
  rig.Command(33015);
  rig.Click(6);
  // Forgets the "show dialog" from entering the mode, so both entries expected below stem from the
  // deletion.
  rig.editSession.calls.clear();
  const SkinPoint bar = rig.BottomBar();
  rig.ClickAt(bar.x, bar.y);
  EXPECT_EQ(rig.editSession.calls, (std::vector<std::string>{"post 33006", "show dialog", "show dialog"}))
      << "33006, then 33002 enters assignment again";
  EXPECT_EQ(rig.modes.Mode(), 3);
  EXPECT_EQ(rig.tables.GetSelectorCount(0), 6);
}

// Entering one mode leaves the one before it, and the same command twice switches the mode off.
// For 33015 followed by 32884 the dialog opens and closes, key 14 returns to idle and mode 1 is
// left.
TEST(PanelEditModes, TheModeKeysExcludeEachOther) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int mode;
    int idleKey;  // the key whose face went back to idle; -1 none
    std::vector<std::string> dialog;
  } const cases[] = {
      {"party line, then assignment", {32884, 33015}, 3, 13, {"show dialog"}},
      {"party line, then relocation", {32884, 33016}, 5, 13, {}},
      {"assignment, then party line", {33015, 32884}, 1, 14, {"show dialog", "close dialog"}},
      {"assignment, then relocation", {33015, 33016}, 5, 14, {"show dialog", "close dialog"}},
      {"relocation, then assignment", {33016, 33015}, 3, 15, {"show dialog"}},
      {"relocation, then party line", {33016, 32884}, 1, 15, {}},
      {"each key twice", {33016, 33016}, 0, 15, {}},
      {"party-line key twice", {32884, 32884}, 0, 13, {}},
      {"assignment key twice", {33015, 33015}, 0, 14, {"show dialog", "close dialog"}},
  };
  for (const Case& c : cases) {
    CEditModesRig rig;
    // All three faces are set to active, so the check below can tell which key the code itself
    // reset: just that of the mode that was left.
    for (const int key : {13, 14, 15}) rig.view.Key(key).SetPairIndex(1);  // as the key's own click leaves it
    for (const int key : c.keys) rig.Command(key);
    EXPECT_EQ(rig.modes.Mode(), c.mode) << c.what;
    for (const int key : {13, 14, 15}) {
      EXPECT_EQ(rig.view.Key(key).PairIndex(), key == c.idleKey ? 0 : 1) << c.what << ": key " << key;
    }
    // Compares the whole list in order, so a dialog opened twice or left open would show.
    EXPECT_EQ(rig.editSession.calls, c.dialog) << c.what;
    EXPECT_EQ(c.mode == 0 ? NonePassive(rig) : AllPassive(rig), true) << c.what;
  }
}

// New assignments end party-line editing, while assignment and relocation are entered afresh and
// lose just the chosen selector. The last part covers an assignment dialog that fails to open.
TEST(PanelEditModes, NotificationsEndPartyLineEditingAndKeepAssignmentAndRelocation) {
  {
    CEditModesRig rig;
    rig.Command(32884);
    rig.Click(0);
    rig.Command(33006);
    EXPECT_EQ(rig.modes.Mode(), 0) << "new assignments end party-line editing";
    EXPECT_FALSE(rig.Key(0).IsReversed());
  }
  for (const int key : {33015, 33016}) {
    CEditModesRig rig;
    rig.Command(key);
    rig.Click(1);
    rig.Command(33002);
    // The click had raised the mode to 4 or 6; entering again brings it back to 3 or 5, with the
    // time-out running.
    EXPECT_EQ(rig.modes.Mode(), key == 33015 ? 3 : 5) << "entered again";
    EXPECT_FALSE(rig.Key(1).IsReversed());
    EXPECT_TRUE(AllPassive(rig)) << "the marks survive the refresh";
    EXPECT_TRUE(rig.window.Running(kEditTimeoutTimer));
  }
  CEditModesRig rig;
  rig.editSession.dialogOpens = false;
  // The key's face is already active when the command arrives, so a failed start has to turn it
  // back or it would show a mode that is not on.
  rig.view.Key(14).SetPairIndex(1);
  rig.Command(33015);
  EXPECT_EQ(rig.modes.Mode(), 0) << "no dialog, no assignment mode";
  EXPECT_EQ(rig.view.Key(14).PairIndex(), 0);
}

// Sends the command twice, so the option must end where it began. The first time also checks what
// follows the flip: the trace line, the window calls in order and the 250-byte options record sent
// as 2004.
TEST(PanelEditModes, RevealFlipsTheOptionRefreshesAndSendsTheClientOptions) {
  CEditModesRig rig;
  CTraceCapture trace;
  rig.Command(33018);
  bool hidden = false;
  ASSERT_TRUE(rig.tables.GetDisplayOption(0, CClientConfigurationData::DisplayOption::HideDisabledSelectors, hidden));
  EXPECT_TRUE(hidden);
  EXPECT_EQ(trace.Count("IDM_REVEAL_INACTIVE_SELECTORS_BUTTON: m_bRevealInactiveSelectorsButtonState: 1"), 1);
  EXPECT_EQ(rig.window.TakeCalls(), (std::vector<std::string>{"refresh", "voice activity", "companion 33002 0"}));
  tagClientOptions options{};
  // The size is settled first, because the expected request below is built from exactly 250 bytes
  // of the record.
  ASSERT_EQ(rig.tables.GetClientOptionsRecord(0, options), 250u);
  EXPECT_EQ(rig.session.TakeRequests(),
            std::vector<std::string>{Request(2004, 0, {options.bytes, options.bytes + 250})});
  rig.Command(33018);
  ASSERT_TRUE(rig.tables.GetDisplayOption(0, CClientConfigurationData::DisplayOption::HideDisabledSelectors, hidden));
  EXPECT_FALSE(hidden);
}

// Commands from a selector's menu act on the window's context key, while the dial pad keeps the
// line it was opened for. The label id 10003 is 0x2713, so it travels as 13 27 in a payload and as
// p10003 in a parameter.
TEST(PanelEditModes, SelectorCommandsActOnTheContextKeyAndTheDialPadDials) {
  CEditModesRig rig;
  rig.window.contextKey = CPanelKeyView::kFunctionKeys + 2;  // the SIP line
  rig.Command(32891);
  rig.Command(32910);
  EXPECT_EQ(rig.session.TakeRequests(), (std::vector<std::string>{"5006 13 27 01 00", "1020 p10003"}));
  EXPECT_TRUE(rig.modes.MenuFor(CPanelKeyView::kFunctionKeys + 2, false).dialPad);
  EXPECT_FALSE(rig.modes.MenuFor(CPanelKeyView::kFunctionKeys + 3, false).dialPad);

  rig.Command(32908);
  ASSERT_TRUE(rig.window.dialPadOpen);
  rig.Command(32908);
  EXPECT_FALSE(rig.window.dialPadOpen) << "the key closes an open pad";
  rig.Command(32901);
  ASSERT_NE(rig.window.dialText, nullptr);
  *rig.window.dialText = "12#";
  rig.window.contextKey = CPanelKeyView::kFunctionKeys + 3;  // moved on: the pad still dials the line
  rig.Command(32900);
  const std::vector<std::string> sent = rig.session.TakeRequests();
  ASSERT_GE(sent.size(), 2u) << "the dial, then the talk and listen the latched key asks for";
  // Each typed character takes two bytes, low byte first: "1" is 31 00, "2" is 32 00 and "#" is 23
  // 00. The 26 characters compared are the number 1012 with its space and seven bytes of three
  // characters each.
  EXPECT_EQ(sent[0].substr(0, 26), "1012 13 27 31 00 32 00 23 ");
  // The payload is 102 bytes however short the number: two for the label id and 100 for the text,
  // at three characters a byte.
  EXPECT_EQ(sent[0].size(), std::string("1012").size() + 3 * 102);
  EXPECT_EQ(rig.Key(2).PartBits(), 3u) << "both parts of the split key on";
  EXPECT_FALSE(rig.window.dialPadOpen);
  EXPECT_EQ(rig.modes.DialText(), "12#") << "kept for the next opening";

  rig.Command(32901);
  *rig.window.dialText = "";
  rig.Command(32900);
  EXPECT_TRUE(rig.session.TakeRequests().empty()) << "the close box: nothing to dial";
  EXPECT_FALSE(rig.window.dialPadOpen);
}

}  // namespace
}  // namespace orun
