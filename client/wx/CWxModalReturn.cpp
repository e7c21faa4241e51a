#include "client/wx/CWxModalReturn.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <iterator>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace orun {

namespace {

// The program's window that the window manager has made active, if any. The
// toolkit's focused control may still be one of another window: a window
// given the focus by a click on a list it draws itself sees no control of
// its own take it.
wxTopLevelWindow* ActiveWindow() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* top = wxDynamicCast(window, wxTopLevelWindow); top != nullptr && top->IsActive()) return top;
  return nullptr;
}

// Whether the focus went to no window, stays with the closed dialog (the
// manager has not moved it yet), or went to one that stands under window
// (its parent, or theirs) or under the closed dialog: xfwm4 gives it to
// the dialog's parent, or to the main window, when a dialog over another
// window closes.
bool FocusFellBelow(const wxWindow& window, const void* dialog, const wxWindow* dialogParent) {
  const wxWindow* active = ActiveWindow();
  if (active == nullptr || active == dialog) return true;
  if (active == &window) return false;
  for (const wxWindow* start : {static_cast<const wxWindow*>(window.GetParent()), dialogParent})
    for (const wxWindow* under = start; under != nullptr; under = under->GetParent())
      if (under == active) return true;
  return false;
}

wxTopLevelWindow* TopLevelOf(wxWindow* window) {
  return window ? wxDynamicCast(wxGetTopLevelParent(window), wxTopLevelWindow) : nullptr;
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

int CWxModalReturn::Enter(wxDialog* dialog) {
  // The window the user opened it from: the active one (a dialog
  // may have the main window as its parent while opened over another).
  wxTopLevelWindow* opener = ActiveWindow();
  if (opener == nullptr || opener == dialog) opener = TopLevelOf(dialog->GetParent());
  m_openers.emplace_back(dialog, wxWeakRef<wxTopLevelWindow>(opener));
  return wxID_NONE;
}

void CWxModalReturn::Exit(wxDialog* dialog) {
  wxWeakRef<wxTopLevelWindow> below;
  for (auto it = m_openers.rbegin(); it != m_openers.rend(); ++it) {
    if (it->first != dialog) continue;
    below = it->second;
    m_openers.erase(std::next(it).base());
    break;
  }
  if (!below) return;
  wxWeakRef<wxWindow> parent(dialog->GetParent());
  // After what follows the dialog's ShowModal (which may close the window
  // or open the next dialog); a window that went meanwhile is left alone.
  const void* closed = dialog;
  wxTheApp->CallAfter([below, closed, parent] {
    if (!below || !below->IsShown() || below->IsBeingDeleted() || !below->IsEnabled()) return;
    if (FocusFellBelow(*below, closed, parent.get())) Activate(*below);
    below->Refresh();
  });
}

}  // namespace orun
