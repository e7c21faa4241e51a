#include "common/records/UserInterfaceColors.h"

namespace orun {

std::uint32_t tagUserInterfaceSettings::*UserInterfaceColorField(int colour) {
  using S = tagUserInterfaceSettings;
  switch (colour) {
    case 0: return &S::bottomBorderBackgroundColor;
    case 1: return &S::selectorWindowBackgroundColor;
    case 2: return &S::normalTextForegroundColor;
    case 3: return &S::normalTextBackgroundColor;
    case 4: return &S::illuminatedTextForegroundColor;
    case 5: return &S::illuminatedTextBackgroundColor;
    case 6: return &S::disabledTextForegroundColor;
    case 7: return &S::disabledTextBackgroundColor;
    default: return nullptr;
  }
}

}  // namespace orun
