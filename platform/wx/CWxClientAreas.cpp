#include "platform/wx/CWxClientAreas.h"

#include <wx/debug.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "platform/wx/WxScrolledBody.h"

namespace orun {
namespace {

wxSize Larger(wxSize a, wxSize b) { return wxSize(std::max(a.x, b.x), std::max(a.y, b.y)); }

// The layout's minimum, within what its display can show (as the toolkit's
// own fitting does: a layout wider than the screen gets the screen; one
// that needs more scrolls, see ScrollBodyWhenLarger).
wxSize LayoutNeeds(wxTopLevelWindow& window) {
  if (!window.GetSizer()) return wxSize(0, 0);
  const wxSize room = CWxClientAreas::Room(window);
  const wxSize needs = window.GetSizer()->GetMinSize();
  return wxSize(std::min(needs.x, room.x), std::min(needs.y, room.y));
}

CWxClientAreas* g_installed = nullptr;

}  // namespace

CWxClientAreas::CWxClientAreas() {
  // One a program: a second would take the asked sizes from the first.
  wxASSERT_MSG(g_installed == nullptr, "CWxClientAreas installed twice");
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

wxSize CWxClientAreas::Room(wxTopLevelWindow& window) {
  const int display = wxDisplay::GetFromWindow(&window);
  return window.WindowToClientSize(
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea().GetSize());
}

void CWxClientAreas::FitLayout(wxTopLevelWindow& window) {
  if (!window.GetSizer() || window.IsMaximized() || window.IsFullScreen()) return;
  ScrollBodyWhenLarger(window, Room(window));
  const wxSize needs = LayoutNeeds(window);
  // A resizable window's size may still be passing (the toolkit sizes it
  // more than once while it maps); its minimum makes the toolkit grow it.
  // A fixed window has the size it was given: grown to its layout where the
  // frame took from it.
  window.SetMinClientSize(needs);
  if (window.HasFlag(wxRESIZE_BORDER)) return;
  const wxSize client = window.GetClientSize();
  if (client.x < needs.x || client.y < needs.y) window.SetClientSize(Larger(client, needs));
}

int CWxClientAreas::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_DESTROY) {
    m_asked.erase(static_cast<const wxWindow*>(event.GetEventObject()));
    return Event_Skip;
  }
  if (type == wxEVT_SIZE || type == wxEVT_MOVE) {
    // A scrolled layout sized before the frame was known: within the
    // screen's room once it is (the manager's framing moves the window),
    // and kept there against the first size the toolkit still applies.
    auto* window = wxDynamicCast(event.GetEventObject(), wxTopLevelWindow);
    if (!window || window->IsMaximized() || window->IsFullScreen()) return Event_Skip;
    if (FitScrolledBody(*window, Room(*window))) {
      const wxSize needs = LayoutNeeds(*window), room = Room(*window), client = window->GetClientSize();
      if (window->GetMinClientSize() != needs) window->SetMinClientSize(needs);
      if (client.x > room.x || client.y > room.y)
        window->SetClientSize(wxSize(std::min(client.x, room.x), std::min(client.y, room.y)));
    }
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
