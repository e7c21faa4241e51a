/*
 * Picks the pad's template, then a screen-filling rectangle if the geometry is known.
 */
#include "deskset/DialPadPlacement.h"

namespace orun {

DialPadPlacement PlaceDialPad(bool maximizedPanel, const ScreenGeometry& geometry, int mainWindowLeft) {
  DialPadPlacement placement;
  if (!maximizedPanel) return placement;
  placement.templateId = kTouchDialPadTemplate;
  placement.maximized = true;
  if (geometry.screens <= 0 || geometry.width <= 0 || geometry.height <= 0) return placement;
  const bool secondScreen = geometry.screens >= 2 && mainWindowLeft < geometry.width;
  const int left = secondScreen ? geometry.width : 0;
  placement.hasRect = true;
  // Right and bottom are inclusive, hence the - 1: a second 1024 x 600 screen gives {1024, 0,
  // 2047, 599}.
  placement.rect = {left, 0, left + geometry.width - 1, geometry.height - 1};
  return placement;
}

}  // namespace orun
