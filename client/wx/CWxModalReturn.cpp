#include "client/wx/CWxModalReturn.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace orun {

CWxModalReturn::CWxModalReturn() { Register(); }

CWxModalReturn::~CWxModalReturn() { Unregister(); }

int CWxModalReturn::Enter(wxDialog*) { return wxID_NONE; }

void CWxModalReturn::Exit(wxDialog* dialog) {
  wxWindow* parent = dialog->GetParent();
  auto* window = parent ? wxDynamicCast(wxGetTopLevelParent(parent), wxTopLevelWindow) : nullptr;
  if (window == nullptr) return;
  // After what follows the dialog's ShowModal (which may close the window
  // or open the next dialog); a window that went meanwhile is left alone.
  wxWeakRef<wxTopLevelWindow> below(window);
  wxTheApp->CallAfter([below] {
    if (!below || !below->IsShown() || below->IsBeingDeleted() || !below->IsEnabled()) return;
    if (wxGetActiveWindow() == nullptr) below->Raise();
    below->Refresh();
  });
}

}  // namespace orun
