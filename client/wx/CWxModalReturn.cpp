#include "client/wx/CWxModalReturn.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace orun {

namespace {

// Whether the focus went to no window or to one the window under the
// dialog stands on (its parent, or theirs): xfwm4 gives it to the main
// window when a dialog over another of its windows closes.
bool FocusFellBelow(wxWindow& window) {
  wxWindow* focus = wxWindow::FindFocus();
  if (focus == nullptr) return true;
  const wxWindow* active = wxGetTopLevelParent(focus);
  if (active == &window) return false;
  for (const wxWindow* under = window.GetParent(); under != nullptr; under = under->GetParent())
    if (under == active) return true;
  return false;
}

// Asks the window manager to give the window the focus, stamped with the X
// server's time now: a request stamped with the last input event's time
// (as Raise sends) is older than the focus the manager has just moved, and
// xfwm4 refuses it as a theft.
void Activate(wxTopLevelWindow& window) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  GdkWindow* shown = widget ? gtk_widget_get_window(widget) : nullptr;
  if (shown == nullptr || !GDK_IS_X11_WINDOW(shown)) {
    window.Raise();
    return;
  }
  gtk_window_present_with_time(GTK_WINDOW(widget), gdk_x11_get_server_time(shown));
}

}  // namespace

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
    if (FocusFellBelow(*below)) Activate(*below);
    below->Refresh();
  });
}

}  // namespace orun
