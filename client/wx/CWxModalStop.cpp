/*
 * Cancels the open modal dialogs one by one, then calls the stop function once. Enter and Exit
 * keep the stack of dialogs; after Request, leaving a dialog queues the next Step until the stack
 * is empty.
 */
#include "client/wx/CWxModalStop.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>

#include <algorithm>

namespace orun {

CWxModalStop::CWxModalStop(std::function<void()> stop) : m_stop(std::move(stop)) { Register(); }

CWxModalStop::~CWxModalStop() { Unregister(); }

void CWxModalStop::Request() {
  if (m_requested) return;
  m_requested = true;
  Step();
}

int CWxModalStop::Enter(wxDialog* dialog) {
  if (m_requested) return wxID_CANCEL;
  m_open.push_back(dialog);
  return wxID_NONE;
}

void CWxModalStop::Exit(wxDialog* dialog) {
  const auto found = std::find(m_open.rbegin(), m_open.rend(), dialog);
  if (found == m_open.rend()) return;
  // base() points one element past its reverse iterator, hence the step on first: in [a, b] with b
  // found, this erases index 1.
  m_open.erase(std::next(found).base());
  // What follows the dialog's ShowModal runs first; then the next step.
  if (m_requested) wxTheApp->CallAfter([this] { Step(); });
}

void CWxModalStop::Step() {
  if (m_open.empty()) {
    // Two queued steps can both find the stack empty.
    if (!m_stopped) {
      m_stopped = true;
      m_stop();
    }
    return;
  }
  wxDialog* innermost = m_open.back();
  if (innermost->IsModal()) {
    innermost->EndModal(wxID_CANCEL);
  } else if (GtkWidget* widget = innermost->GetHandle(); widget != nullptr && GTK_IS_DIALOG(widget)) {
    // A message box runs GTK's own dialog loop.
    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
  }
}

}  // namespace orun
