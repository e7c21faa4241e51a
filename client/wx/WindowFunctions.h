#pragma once
// The window functions the client programs share: the caption with the
// product's short name and the profile, the displays, and a maximised
// window without close, minimise or window-menu decorations. Their
// decisions are client/WindowPlacement's. User-interface thread only.
#include <string_view>
#include <vector>

#include "client/CProfileSettings.h"

class wxTopLevelWindow;

namespace orun {

// "Orun <caption>" or "Orun <caption> - <profile>" of the window's current caption.
void SetWindowTitle(wxTopLevelWindow& window);
// The same with the program's own profile name.
void SetWindowTitle(wxTopLevelWindow& window, std::string_view profileName);
// The displays' full rectangles, the primary first.
std::vector<WindowRect> DisplayRects();
void MaximizeWithoutSystemMenu(wxTopLevelWindow& window);

}  // namespace orun
