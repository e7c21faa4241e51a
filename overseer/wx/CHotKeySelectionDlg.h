#pragma once
// The hot key dialog ("Selector Hot Key"): the Alt, Control and Shift boxes,
// the key list and Clear over CHotKeySelection, which holds the values.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>

#include <cstdint>

#include "overseer/CHotKeySelection.h"

class wxCheckBox;
class wxChoice;

namespace orun {

class CHotKeySelectionDlg final : public wxDialog {
 public:
  static constexpr int kAlt = 1085, kControl = 1086, kShift = 1087, kKey = 1084, kClear = 1048;

  CHotKeySelectionDlg(wxWindow* parent, std::uint16_t hotkey);

  // The entry's hot key as chosen (meaningful after OK).
  std::uint16_t HotKey() const { return m_selection.HotKey(); }

 private:
  void ShowValues();

  CHotKeySelection m_selection;
  wxCheckBox* m_alt;
  wxCheckBox* m_control;
  wxCheckBox* m_shift;
  wxChoice* m_key;
};

}  // namespace orun
