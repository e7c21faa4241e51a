#pragma once
// The status line under the panel keys: one line of green text on black,
// 16 pixels high. User-interface thread only.
#include <wx/window.h>

namespace orun {

class CStatusWindow final : public wxWindow {
 public:
  static constexpr int kHeight = 16;

  CStatusWindow(wxWindow* parent, wxWindowID id = wxID_ANY);

  // Shows text (empty clears the line).
  void SetStatusText(const wxString& text);
  const wxString& StatusText() const { return m_text; }

 private:
  void OnPaint(wxPaintEvent& event);

  wxString m_text;
};

}  // namespace orun
