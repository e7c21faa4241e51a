#pragma once
// The dial pad's behaviour without its toolkit: digit keys that replace the
// kept digits first and append afterwards, a backspace on the touch layout,
// the edit's text taken when it loses the focus, "Dial" and the close box.
// The digits live in the main window (kept between openings); the pad
// edits them through a reference and hands the result back by posting the
// dial command to the main window, which sends the request and destroys
// the pad.
//
// Threads: the user-interface thread only.
#include <string>
#include <string_view>

#include "deskset/DesksetDlgIds.h"

namespace orun {

class IDialPadView {
 public:
  virtual ~IDialPadView() = default;
  // The digit edit shows text (without raising a change of its own).
  virtual void ShowText(std::string_view text) = 0;
  // Posts the dial command (32900) to the main window; never handled at once.
  virtual void PostDial() = 0;
  // Ends the pad as its OK does (a modeless pad hides).
  virtual void EndWithOk() = 0;
};

class CDialPadLogic {
 public:
  // Control ids of both layouts; the backspace exists on the touch layout only.
  static constexpr int kEditId = 1005;
  static constexpr int kDialId = 1053;
  static constexpr int kBackspaceId = 1080;
  // The dial request carries 50 UTF-16 units with a terminating zero.
  static constexpr std::size_t kMaxDigits = 49;
  static constexpr int kDialCommand = panel::kDial;

  struct DigitKey {
    int id;
    char character;
  };
  // In the order the pad shows them: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
  static constexpr DigitKey kDigitKeys[] = {{1052, '1'}, {1041, '2'}, {1042, '3'}, {1043, '4'},
                                            {1045, '5'}, {1044, '6'}, {1046, '7'}, {1047, '8'},
                                            {1048, '9'}, {1049, '*'}, {1050, '0'}, {1051, '#'}};

  // dialText: the main window's digits (UTF-8), which outlive the pad.
  CDialPadLogic(std::string& dialText, IDialPadView& view, bool touchLayout)
      : m_text(dialText), m_view(view), m_touchLayout(touchLayout) {}

  // The pad opens: the edit shows the kept digits; nothing typed yet.
  void Open();
  // A key of the pad: a digit key, or the backspace on the touch layout.
  // Other ids are ignored.
  void PressKey(int controlId);
  // The edit lost the focus: its text (cut to kMaxDigits) becomes the digits.
  void OnEditFocusLost(std::string_view editText);
  // "Dial" with the edit showing editText: the text is taken as on a focus
  // loss (Enter presses "Dial" while the edit keeps the focus), the main
  // window is told, then the pad ends with OK.
  void OnDial(std::string_view editText);
  // The close box: the digits are forgotten and the main window is told,
  // which, with nothing to dial, only destroys the pad.
  void OnClose();

  bool IsTyped() const { return m_typed; }
  const std::string& Text() const { return m_text; }

 private:
  void Append(char character);
  void Backspace();

  std::string& m_text;
  IDialPadView& m_view;
  bool m_touchLayout;
  bool m_typed = false;
};

}  // namespace orun
