#pragma once
// Where a panel's keys are in tests: the first selector's key, and the flat
// theme's sizes at 100 %: selectors 100 x 34, gaps 5, banner 25 and bar 47
// high.
#include "deskset/CPanelKeyView.h"

namespace orun::test::panel_keys {

inline constexpr int kFirstSelectorKey = CPanelKeyView::kFunctionKeys;
inline constexpr int kKeyW = 100, kKeyH = 34, kGap = 5, kBanner = 25, kBar = 47;

}  // namespace orun::test::panel_keys
