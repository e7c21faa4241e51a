/*
 * Builds window captions, lists the displays and maximises a window with reduced decorations. The
 * caption and display functions convert between toolkit types and the plain ones used by the
 * window placement code.
 */
#include "client/wx/WindowFunctions.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"

namespace orun {

void SetWindowTitle(wxTopLevelWindow& window) { SetWindowTitle(window, CProfileSettings::GetProfileName()); }

void SetWindowTitle(wxTopLevelWindow& window, std::string_view profileName) {
  const std::string caption = window.GetTitle().utf8_string();
  window.SetTitle(wxString::FromUTF8(WindowTitle(kProductShortName, caption, profileName)));
}

std::vector<WindowRect> DisplayRects() {
  std::vector<WindowRect> rects;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxDisplay display(i);
    const wxRect r = display.GetGeometry();
    // Right and bottom are exclusive, one past what wxRect's GetRight and GetBottom give: a
    // display 1920 wide at 0 ends at 1920.
    const WindowRect rect{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
    if (display.IsPrimary()) {
      // The toolkit may list the primary display at any index, so it is put in front.
      rects.insert(rects.begin(), rect);
    } else {
      rects.push_back(rect);
    }
  }
  return rects;
}

void MaximizeWithoutSystemMenu(wxTopLevelWindow& window) {
  window.SetWindowStyleFlag(window.GetWindowStyleFlag() & ~(wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX));
  window.Maximize(true);
}

}  // namespace orun
