/*
 * Turns a selector number into its key, which follows the function keys, and passes on the press
 * or release.
 */
#include "deskset/HotKeyCommand.h"

#include "deskset/CPanelKeyView.h"

namespace orun {

bool ApplyHotKeyCommand(CPanelKeyView& view, int selector, bool press) {
  // Checked before Key is called, so no out-of-range number reaches it.
  if (selector < 0 || selector >= view.SelectorCount() || selector >= CPanelKeyView::kSelectors) return false;
  const int key = CPanelKeyView::kFunctionKeys + selector;
  if (!view.Key(key).IsCreated()) return false;
  if (press) {
    view.PressKey(key, 0, 0);
  } else {
    view.ReleaseKey(key, 0, 0);
  }
  return true;
}

}  // namespace orun
