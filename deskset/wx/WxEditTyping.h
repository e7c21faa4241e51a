#pragma once
// What the on-screen keyboard does to an edit, shared by the dialogs that
// carry it. A null or disabled edit is left alone.
//
// User-interface thread only.
#include <string_view>

class wxTextCtrl;

namespace orun {

// Focuses the edit keeping the operator's caret: the toolkit would select
// the whole text.
void FocusEditKeepingCaret(wxTextCtrl* edit);
// Types at the caret, replacing a selection.
void TypeIntoEdit(wxTextCtrl* edit, std::string_view text);
// Erases the selection, or the character before the caret.
void EraseInEdit(wxTextCtrl* edit);

}  // namespace orun
