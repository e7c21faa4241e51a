#pragma once
// After a dialog refuses what was typed into a field (its message box
// closed), the field takes the focus with its text selected, so what the
// user types next replaces the refused text instead of going nowhere. A
// missing or disabled field is left alone.
//
// User-interface thread only.
class wxWindow;

namespace orun {

void FocusRefusedField(wxWindow* field);

}  // namespace orun
