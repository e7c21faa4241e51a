/*
 * Works on a text control through its current selection, so that focusing, typing and erasing act
 * where the operator left the caret.
 */
#include "deskset/wx/WxEditTyping.h"

#include <wx/textctrl.h>
#include <wx/window.h>

namespace orun {

void FocusEditKeepingCaret(wxTextCtrl* edit) {
  if (!edit || wxWindow::FindFocus() == edit) return;
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  edit->SetFocus();
  edit->SetSelection(from, to);
}

void TypeIntoEdit(wxTextCtrl* edit, std::string_view text) {
  if (edit && edit->IsEnabled()) edit->WriteText(wxString::FromUTF8(text.data(), text.size()));
}

void EraseInEdit(wxTextCtrl* edit) {
  if (!edit || !edit->IsEnabled()) return;
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  // Without a selection the range grows one position back: a caret at 5 erases 4 to 5, a caret at
  // 0 erases nothing.
  if (from == to && from > 0) --from;
  if (from != to) edit->Remove(from, to);
}

}  // namespace orun
