#pragma once
// A window whose layout needs more than its screen can show gets its body
// in a scrolled area: every control keeps the size its layout gives it and
// is reached by scrolling, where a layout capped at the screen would
// squeeze controls under one another. A last row of buttons (OK, Cancel)
// stays outside, always in view.
//
// Threads: the user-interface thread only.
#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace orun {

// Moves window's controls into a scrolled area when its layout's minimum
// is larger than room (the client area its screen gives it); the window's
// layout then needs no more than room. True when it did; a window done
// once, or one that fits, is left as it is.
bool ScrollBodyWhenLarger(wxTopLevelWindow& window, wxSize room);
// Gives a window's scrolled area the size room leaves it, once room is
// known better (the window manager's frame); false when the window has no
// scrolled area.
bool FitScrolledBody(wxTopLevelWindow& window, wxSize room);

}  // namespace orun
