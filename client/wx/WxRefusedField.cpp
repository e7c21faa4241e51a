#include "client/wx/WxRefusedField.h"

#include <wx/window.h>
// After wx/window.h: the text entry needs its declarations.
#include <wx/textentry.h>

namespace orun {

void FocusRefusedField(wxWindow* field) {
  if (field == nullptr || !field->IsEnabled()) return;
  field->SetFocus();
  // Edits and combo boxes alike.
  if (auto* entry = dynamic_cast<wxTextEntry*>(field)) entry->SelectAll();
}

}  // namespace orun
