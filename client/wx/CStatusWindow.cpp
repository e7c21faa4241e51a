/*
 * Draws one line of status text, green on black and vertically centred, repainting only when the
 * text changes.
 */
#include "client/wx/CStatusWindow.h"

#include <wx/dcbuffer.h>

namespace orun {

CStatusWindow::CStatusWindow(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(-1, kHeight), wxBORDER_NONE) {
  // wxAutoBufferedPaintDC requires this style; OnPaint therefore has to clear the whole background
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxBLACK);
  SetForegroundColour(wxColour(0, 255, 0));
  SetMinSize(wxSize(-1, kHeight));
  Bind(wxEVT_PAINT, &CStatusWindow::OnPaint, this);
}

void CStatusWindow::SetStatusText(const wxString& text) {
  if (text == m_text) return;
  m_text = text;
  // No separate background erase is needed, because OnPaint fills the area.
  Refresh(false);
}

void CStatusWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  const wxSize client = GetClientSize();
  const wxSize extent = dc.GetTextExtent(m_text);
  dc.SetClippingRegion(wxPoint(0, 0), client);
  dc.DrawText(m_text, 2, (client.GetHeight() - extent.GetHeight()) / 2);
}

}  // namespace orun
