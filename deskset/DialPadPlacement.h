#pragma once
// Where the dial pad opens: its layout (613 with a caption, or 628, the
// touch layout, maximised on a maximised panel) and, on a panel computer,
// the screen it fills, taken from the model's screen geometry rather than
// from what the displays report.
#include "client/CProfileSettings.h"
#include "deskset/PanelModel.h"

namespace orun {

constexpr int kDialPadTemplate = 613;
constexpr int kTouchDialPadTemplate = 628;

struct DialPadPlacement {
  int templateId = kDialPadTemplate;
  bool maximized = false;
  bool hasRect = false;  // false: the toolkit places the pad over its parent
  WindowRect rect;       // the normal rectangle, inclusive right and bottom
};

// maximizedPanel: the panel window is maximised (MaximizeWindow). geometry:
// GetScreenGeometry() (0 screens on a desktop). mainWindowLeft: the panel
// window's left edge on the desktop; on a two-screen model the pad takes
// the second screen while the panel stands on the first.
DialPadPlacement PlaceDialPad(bool maximizedPanel, const ScreenGeometry& geometry, int mainWindowLeft);

}  // namespace orun
