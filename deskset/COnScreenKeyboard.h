#pragma once
// The touch layout's on-screen keyboard: 51 keys that type into the edit the
// operator last touched, with a Shift that relabels every key, and an escape
// for panels without a keyboard: ten Shift presses in a row cancel the
// dialog that shows it. Any dialog with edits can carry one (the login
// dialog, the configuration dialog's touch template); the dialog is the view.
//
// Threads: the user-interface thread only.
#include <array>
#include <string_view>

namespace orun {

struct OnScreenKey {
  int id;                 // control id, 2001..2051
  const char* text;       // typed, and shown without Shift
  const char* shiftText;  // typed, and shown with Shift
};

enum class OnScreenKeyKind { Text, Shift, Backspace };

class IOnScreenKeyboardView {
 public:
  virtual ~IOnScreenKeyboardView() = default;
  // The keyboard group and all its keys, redrawn at once.
  virtual void ShowKeyboard(bool shown) = 0;
  virtual void SetKeyLabel(int keyId, std::string_view label) = 0;
  virtual void FocusEdit(int editId) = 0;
  // Types into the edit at its caret (replacing a selection).
  virtual void TypeInto(int editId, std::string_view text) = 0;
  // Erases the edit's selection, or the character before its caret.
  virtual void EraseIn(int editId) = 0;
  virtual void CancelDialog() = 0;
};

class COnScreenKeyboard {
 public:
  static constexpr int kFirstKeyId = 2001;
  static constexpr int kKeyCount = 51;
  static constexpr int kGroupId = 2000;
  static constexpr int kNoTarget = -1;
  static constexpr int kShiftsThatCancel = 10;

  static const std::array<OnScreenKey, kKeyCount>& Keys();
  static OnScreenKeyKind KindOf(int keyId);

  explicit COnScreenKeyboard(IOnScreenKeyboardView& view) : m_view(view) {}

  // Gives every key its text without Shift.
  void Attach();
  // An edit the keyboard types into got the focus: it becomes the target.
  void OnEditFocused(int editId);
  // Another control (a button) got the focus: no target, keyboard hidden.
  void OnOtherFocused();
  void Press(int keyId);

  bool IsShown() const { return m_shown; }
  bool IsShifted() const { return m_shifted; }
  int Target() const { return m_target; }

 private:
  void Show(bool shown);
  void Relabel();

  IOnScreenKeyboardView& m_view;
  bool m_shown = false;
  bool m_shifted = false;
  int m_target = kNoTarget;
  int m_shiftPresses = 0;  // Shift presses in a row
};

}  // namespace orun
