/*
 * Makes top-level windows open with a client area no smaller than their sizer needs. As an
 * application-wide event filter it sees a show event before the window's own handlers, fits the
 * window to its layout, then sets once more the size KeepClientSize recorded. The record is keyed
 * by window address in the one installed instance; with none installed, the size is set but not
 * repeated at show.
 */
#include "client/wx/CWxClientAreas.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace orun {
namespace {

wxSize Larger(wxSize a, wxSize b) { return wxSize(std::max(a.x, b.x), std::max(a.y, b.y)); }

wxSize LayoutNeeds(wxTopLevelWindow& window) {
  return window.GetSizer() ? window.GetSizer()->GetMinSize() : wxSize(0, 0);
}

CWxClientAreas* g_installed = nullptr;

}  // namespace

CWxClientAreas::CWxClientAreas() {
  wxEvtHandler::AddFilter(this);
  g_installed = this;
}

CWxClientAreas::~CWxClientAreas() {
  g_installed = nullptr;
  wxEvtHandler::RemoveFilter(this);
}

void CWxClientAreas::KeepClientSize(wxTopLevelWindow& window, wxSize size) {
  window.SetClientSize(Larger(size, LayoutNeeds(window)));
  if (g_installed) g_installed->m_asked[&window] = size;
}

void CWxClientAreas::FitLayout(wxTopLevelWindow& window) {
  if (!window.GetSizer() || window.IsMaximized() || window.IsFullScreen()) return;
  const wxSize needs = LayoutNeeds(window);
  window.SetMinClientSize(needs);
  const wxSize client = window.GetClientSize();
  // Each side grows on its own: a client of 300x200 with needs of 320x180 becomes 320x200.
  if (client.x < needs.x || client.y < needs.y) window.SetClientSize(Larger(client, needs));
}

int CWxClientAreas::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_DESTROY) {
    // A later window may get the same address and must not inherit this size.
    m_asked.erase(static_cast<const wxWindow*>(event.GetEventObject()));
    return Event_Skip;
  }
  if (type != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown()) return Event_Skip;
  // Before the window's own handlers, which may then ask for more.
  auto* window = wxDynamicCast(event.GetEventObject(), wxTopLevelWindow);
  if (!window) return Event_Skip;
  FitLayout(*window);
  const auto asked = m_asked.find(window);
  if (asked != m_asked.end()) {
    // Once: a later show keeps what the user made of the window since.
    const wxSize size = asked->second;
    m_asked.erase(asked);
    if (!window->IsMaximized() && !window->IsFullScreen()) window->SetClientSize(Larger(size, LayoutNeeds(*window)));
  }
  return Event_Skip;
}

}  // namespace orun
