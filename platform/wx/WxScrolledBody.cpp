#include "platform/wx/WxScrolledBody.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

namespace orun {
namespace {

constexpr char kBodyName[] = "orunScrolledBody";
constexpr int kScrollStep = 10;

// A sizer of buttons, lines and spaces only, with a button at least; a
// group (its box a window of its own) is part of the body.
bool IsButtonRow(const wxSizer& sizer, bool& anyButton) {
  if (wxDynamicCast(&sizer, wxStaticBoxSizer)) return false;
  for (const wxSizerItem* item : sizer.GetChildren()) {
    if (item->IsSizer() && !IsButtonRow(*item->GetSizer(), anyButton)) return false;
    if (item->IsWindow()) {
      if (wxDynamicCast(item->GetWindow(), wxButton)) anyButton = true;
      else if (!wxDynamicCast(item->GetWindow(), wxStaticLine)) return false;
    }
  }
  return true;
}

void CollectWindows(const wxSizer& sizer, std::vector<wxWindow*>& found) {
  for (const wxSizerItem* item : sizer.GetChildren()) {
    if (item->IsSizer()) CollectWindows(*item->GetSizer(), found);
    if (item->IsWindow()) found.push_back(item->GetWindow());
  }
}

// The top sizer's last item when it is a row of buttons: kept in view.
wxSizerItem* ButtonRow(wxSizer& layout) {
  if (layout.GetChildren().IsEmpty()) return nullptr;
  wxSizerItem* last = layout.GetChildren().GetLast()->GetData();
  bool anyButton = false;
  if (!last->IsSizer() || !IsButtonRow(*last->GetSizer(), anyButton) || !anyButton) return nullptr;
  return last;
}

wxScrolledWindow* BodyOf(wxTopLevelWindow& window) {
  for (wxWindow* child : window.GetChildren()) {
    if (child->GetName() == kBodyName) return wxDynamicCast(child, wxScrolledWindow);
  }
  return nullptr;
}

// The scrolled area's size within room, below the button row: the whole
// layout where one side fits, with room for the bar across the other.
wxSize AreaFor(wxTopLevelWindow& window, wxScrolledWindow& body, wxSize room) {
  const wxSize needs = body.GetSizer()->GetMinSize();
  const wxSizerItemList& items = window.GetSizer()->GetChildren();
  const int rowHeight = items.GetCount() > 1 ? items.GetLast()->GetData()->CalcMin().y : 0;
  const int barWidth = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &window));
  const int barHeight = std::max(0, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, &window));
  const int height = std::max(0, room.y - rowHeight);
  return wxSize(std::min(room.x, needs.x + (needs.y > height ? barWidth : 0)),
                std::min(height, needs.y + (needs.x > room.x ? barHeight : 0)));
}

}  // namespace

bool ScrollBodyWhenLarger(wxTopLevelWindow& window, wxSize room) {
  wxSizer* layout = window.GetSizer();
  if (!layout || BodyOf(window)) return false;
  const wxSize needs = layout->GetMinSize();
  if (needs.x <= room.x && needs.y <= room.y) return false;

  wxSizer* buttons = nullptr;
  int buttonsFlag = 0, buttonsBorder = 0;
  std::vector<wxWindow*> kept;
  if (wxSizerItem* row = ButtonRow(*layout)) {
    buttons = row->GetSizer();
    buttonsFlag = row->GetFlag();
    buttonsBorder = row->GetBorder();
    CollectWindows(*buttons, kept);
    layout->Detach(buttons);
  }
  auto* body = new wxScrolledWindow(&window, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL, kBodyName);
  // Copied first: each move takes the child out of the list walked.
  const wxWindowList children = window.GetChildren();
  for (wxWindow* child : children) {
    if (child == body || child->IsTopLevel() || std::find(kept.begin(), kept.end(), child) != kept.end()) continue;
    child->Reparent(body);
  }
  window.SetSizer(nullptr, false);
  body->SetSizer(layout);
  body->SetScrollRate(kScrollStep, kScrollStep);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(body, 1, wxEXPAND);
  if (buttons) outer->Add(buttons, 0, buttonsFlag, buttonsBorder);
  window.SetSizer(outer);
  body->SetMinSize(AreaFor(window, *body, room));
  window.Layout();
  body->FitInside();
  return true;
}

bool FitScrolledBody(wxTopLevelWindow& window, wxSize room) {
  wxScrolledWindow* body = BodyOf(window);
  if (!body) return false;
  const wxSize area = AreaFor(window, *body, room);
  if (area == body->GetMinSize()) return true;
  body->SetMinSize(area);
  window.Layout();
  body->FitInside();
  return true;
}

}  // namespace orun
