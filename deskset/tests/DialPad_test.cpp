/*
 * Runs the dial pad's logic without a real window: key presses, focus loss, dialling and closing
 * go to a CDialPadLogic that edits a string held by the test and reports to a recording view. The
 * logic tests open a pad on some kept digits, feed it input and compare the string, the text shown
 * and the steps recorded. The placement test stands apart: it calls PlaceDialPad on a table of
 * window and screen setups and compares template, maximising and rectangle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deskset/CDialPadLogic.h"
#include "deskset/DialPadPlacement.h"

namespace orun {
namespace {

// Posts and the end of the dialog go into one list, so a test can check their order and not just
// that both happened. The starting text differs from an empty edit, so a pad that never shows its
// text cannot pass for one that shows nothing.
struct RecordingDialPadView final : IDialPadView {
  void ShowText(std::string_view text) override { shown = text; }
  void PostDial() override { steps.push_back("post 32900"); }
  void EndWithOk() override { steps.push_back("ok"); }
  std::string shown = "(nothing)";
  std::vector<std::string> steps;
};

// A pad opened on kept digits, standard layout unless touch.
struct OpenPad {
  explicit OpenPad(std::string kept, bool touch = false) : dialText(std::move(kept)), pad(dialText, view, touch) {
    pad.Open();
  }
  std::string dialText;
  RecordingDialPadView view;
  // Must stay the last member: members initialise in declaration order, and the pad is handed both
  // dialText and view.
  CDialPadLogic pad;
};

// Looks the character up in the pad's own key table, so the tests do not depend on the ids. A
// character without a key gives 0.
int KeyOf(char c) {
  for (const auto& key : CDialPadLogic::kDigitKeys) {
    if (key.character == c) return key.id;
  }
  return c == '<' ? CDialPadLogic::kBackspaceId : 0;
}

TEST(DialPadLogic, KeysReplaceTheKeptDigitsFirstThenAppendAndBackspaceEditsThem) {
  struct Case {
    const char* what;
    const char* kept;
    bool touch;
    const char* keys;  // '<' is the backspace
    const char* text;
    bool typed;
  } const cases[] = {
      {"opening shows the kept digits", "555", false, "", "555", false},
      {"the first key replaces them", "555", false, "1", "1", true},
      {"later keys append", "555", false, "12*#0", "12*#0", true},
      {"every key of the pad", "", false, "1234567890*#", "1234567890*#", true},
      {"a backspace first edits the kept digits", "555", true, "<", "55", true},
      {"then keys append", "555", true, "<9", "559", true},
      {"a backspace on nothing changes nothing", "", true, "<", "", false},
      {"a backspace takes a whole character", "12\xC3\xA9", true, "<", "12", true},
      {"no backspace on the standard layout", "555", false, "<", "555", false},
  };
  for (const Case& c : cases) {
    OpenPad open(c.kept, c.touch);
    // The names bind by position to the members of OpenPad, so reordering those members means
    // reordering the names here and in the other tests.
    auto& [dialText, view, pad] = open;
    // The backspace id is sent on the standard layout too, so it is the logic that has to ignore
    // it: "555" stays "555" and does not count as typed.
    for (const char* k = c.keys; *k; ++k) pad.PressKey(KeyOf(*k));
    EXPECT_EQ(dialText, c.text) << c.what;
    EXPECT_EQ(view.shown, c.text) << c.what;
    EXPECT_EQ(pad.IsTyped(), c.typed) << c.what;
    EXPECT_TRUE(view.steps.empty()) << c.what;
  }
}

TEST(DialPadLogic, KeysStopAppendingAtFortyNineCharacters) {
  OpenPad open("");
  auto& [dialText, view, pad] = open;
  for (int i = 0; i < 60; ++i) pad.PressKey(KeyOf(static_cast<char>('0' + i % 10)));
  ASSERT_EQ(dialText.size(), CDialPadLogic::kMaxDigits);
  // Shows which keys are dropped. Of 60 keys the first 49 stay, so the text starts at '0'; keeping
  // the last 49 instead would start it at key 11, a '1'.
  EXPECT_EQ(dialText.substr(0, 12), "012345678901");
  EXPECT_EQ(view.shown, dialText);
}

TEST(DialPadLogic, TheEditLosingTheFocusStoresItsTextCutToFortyNine) {
  OpenPad open("1");
  auto& [dialText, view, pad] = open;
  pad.OnEditFocusLost("800 555");
  EXPECT_EQ(dialText, "800 555");
  pad.OnEditFocusLost(std::string(70, '7'));
  EXPECT_EQ(dialText, std::string(49, '7'));
  // 48 digits and a character of two UTF-16 units: the pair is not split.
  pad.OnEditFocusLost(std::string(48, '1') + "\xF0\x9F\x93\x9E");
  // 48 units and a pair make 50, one over the limit. A cut at exactly 49 would keep half of the
  // pair, so the whole character goes.
  EXPECT_EQ(dialText, std::string(48, '1'));
}

TEST(DialPadLogic, DialPostsThenEndsAndTheCloseBoxForgetsTheDigits) {
  OpenPad open("42");
  auto& [dialText, view, pad] = open;
  pad.OnDial("42");
  EXPECT_EQ(view.steps, (std::vector<std::string>{"post 32900", "ok"}));
  EXPECT_EQ(dialText, "42") << "kept for the next opening";

  // Enter in the edit presses "Dial" without a focus loss: what the edit shows is dialled.
  view.steps.clear();
  pad.OnDial("0800 42");
  EXPECT_EQ(dialText, "0800 42");
  EXPECT_EQ(view.steps, (std::vector<std::string>{"post 32900", "ok"}));

  view.steps.clear();
  pad.OnClose();
  // There is no "ok" after the post, unlike dialling; the command is the same, and the emptied
  // digits tell the two cases apart.
  EXPECT_EQ(view.steps, (std::vector<std::string>{"post 32900"}));
  EXPECT_EQ(dialText, "") << "with nothing to dial the main window only destroys the pad";
  EXPECT_EQ(view.shown, "") << "the edit too, or its focus loss as the pad hides would bring the digits back";
}

TEST(DialPadPlacement, TemplateMaximisingAndTheScreenOfAPanelModel) {
  // Rectangles hold their last pixel, not the one after it. For two screens of 1024 by 800 with
  // the panel at 0, the pad gets the second screen: left 1024, right 1024 + 1024 - 1 = 2047,
  // bottom 800 - 1 = 799. With the panel at 1024 it gets 0 to 1023.
  struct Case {
    const char* what;
    bool maximizedPanel;
    ScreenGeometry geometry;
    int mainLeft;
    DialPadPlacement expected;
  } const cases[] = {
      {"desktop window", false, {}, 0, {613, false, false, {}}},
      {"panel model not maximised", false, {2, 1024, 800}, 0, {613, false, false, {}}},
      {"maximised desktop", true, {}, 0, {628, true, false, {}}},
      {"one-screen model", true, {1, 1024, 768}, 0, {628, true, true, {0, 0, 1023, 767}}},
      {"two screens, panel on the first", true, {2, 1024, 800}, 0, {628, true, true, {1024, 0, 2047, 799}}},
      {"two screens, panel on the second", true, {2, 1024, 800}, 1024, {628, true, true, {0, 0, 1023, 799}}},
  };
  for (const Case& c : cases) {
    const DialPadPlacement p = PlaceDialPad(c.maximizedPanel, c.geometry, c.mainLeft);
    EXPECT_EQ(p.templateId, c.expected.templateId) << c.what;
    EXPECT_EQ(p.maximized, c.expected.maximized) << c.what;
    EXPECT_EQ(p.hasRect, c.expected.hasRect) << c.what;
    EXPECT_EQ(p.rect, c.expected.rect) << c.what;
  }
}

}  // namespace
}  // namespace orun
