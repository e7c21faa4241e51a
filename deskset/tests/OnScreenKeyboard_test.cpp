/*
 * Feeds key ids to an on-screen keyboard and checks what it does to a recording view. Focusing an
 * edit makes it the target and shows the keyboard; pressed keys then go to that edit until
 * something else gets the focus. Shift stays on until it is pressed again, and ten shifts in a row
 * cancel the dialog.
 */
#include "deskset/COnScreenKeyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orun {
namespace {

constexpr int kNameEdit = 1038;
constexpr int kShift = 2048, kRightShift = 2049, kSpace = 2050, kBackspace = 2051;
constexpr int kQ = 2014, kSeven = 2008;

struct RecordingKeyboardView : IOnScreenKeyboardView {
  void ShowKeyboard(bool on) override { shown = on, ++showChanges; }
  void SetKeyLabel(int id, std::string_view label) override { labels[id] = std::string(label); }
  void FocusEdit(int editId) override { focused = editId; }
  void TypeInto(int editId, std::string_view text) override {
    // The keyboard must give the edit the focus before it types, or this fails.
    EXPECT_EQ(editId, focused);
    typed += text;
  }
  void EraseIn(int editId) override {
    EXPECT_EQ(editId, focused);
    if (!typed.empty()) typed.pop_back();
  }
  void CancelDialog() override { cancelled = true; }

  bool shown = false;
  int showChanges = 0;
  std::map<int, std::string> labels;
  int focused = -1;
  std::string typed;
  bool cancelled = false;
};

TEST(OnScreenKeyboard, TypesTextsWithAndWithoutShiftIntoItsTarget) {
  RecordingKeyboardView view;
  COnScreenKeyboard keyboard(view);
  keyboard.Attach();
  EXPECT_EQ(view.labels.size(), 51u);
  EXPECT_EQ(view.labels[kQ], "q");
  keyboard.Press(kQ);  // no target: nothing
  EXPECT_EQ(view.typed, "");
  EXPECT_EQ(view.focused, -1);

  keyboard.OnEditFocused(kNameEdit);
  EXPECT_TRUE(view.shown);
  // Both shift keys work one shared state. It is on for Q, 7 and space, which give "Q& ", and off
  // for the last 7 and q, of which the backspace removes the q.
  for (int key : {kQ, kShift, kQ, kSeven, kSpace, kRightShift, kSeven, kQ, kBackspace}) keyboard.Press(key);
  EXPECT_EQ(view.typed, "qQ& 7");
  EXPECT_EQ(view.focused, kNameEdit);
  EXPECT_FALSE(keyboard.IsShifted());
  EXPECT_EQ(view.labels[kSeven], "7");
  keyboard.Press(kShift);
  EXPECT_EQ(view.labels[kSeven], "&");
  EXPECT_EQ(view.labels[2026], "|");
  // A key whose label doesn't change with shift.
  EXPECT_EQ(view.labels[kSpace], "Space");

  keyboard.OnOtherFocused();
  EXPECT_FALSE(view.shown);
  EXPECT_EQ(keyboard.Target(), COnScreenKeyboard::kNoTarget);
  keyboard.OnOtherFocused();
  EXPECT_EQ(view.showChanges, 2);  // hidden once
}

TEST(OnScreenKeyboard, TenShiftsInARowCancelNineThenALetterDoNot) {
  RecordingKeyboardView view;
  COnScreenKeyboard keyboard(view);
  keyboard.OnEditFocused(kNameEdit);
  // Alternates the two keys to show that they count together. Nine here and one after the letter
  // would make ten if the letter didn't start the count again.
  for (int i = 0; i < 9; ++i) keyboard.Press(i % 2 ? kShift : kRightShift);
  keyboard.Press(kQ);
  keyboard.Press(kShift);
  EXPECT_FALSE(view.cancelled);
  for (int i = 0; i < 8; ++i) keyboard.Press(kShift);
  EXPECT_FALSE(view.cancelled);
  keyboard.Press(kRightShift);  // the tenth since the letter
  EXPECT_TRUE(view.cancelled);
}

TEST(OnScreenKeyboard, KeysOutsideTheKeyboardAreIgnored) {
  RecordingKeyboardView view;
  COnScreenKeyboard keyboard(view);
  keyboard.OnEditFocused(kNameEdit);
  // The target is set, so nothing is typed because of the ids alone. 2000 and 2052 lie just
  // outside the range, and 1038 is the edit's own id.
  for (int id : {0, 2000, 2052, -1, 1038}) keyboard.Press(id);
  EXPECT_EQ(view.typed, "");
  EXPECT_EQ(COnScreenKeyboard::Keys().back().id, 2051);
}

}  // namespace
}  // namespace orun
