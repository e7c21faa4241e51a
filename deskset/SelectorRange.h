#pragma once
// The selectors a panel window shows: the main window from 0 up to the
// split-screen position (all of them without one), its companion from the
// split-screen position to the last.
#include <algorithm>

namespace orun {

struct SelectorRange {
  int first = 0;
  int end = 0;  // one past the last
  bool Contains(int selector) const { return selector >= first && selector < end; }
};

// count: the selectors assigned (0..1100); split: the split-screen position, 0 for none.
inline SelectorRange ShownSelectorRange(int count, int split, bool companion) {
  count = std::clamp(count, 0, 1100);
  const int splitAt = split > 0 ? std::min(split, count) : count;
  return companion ? SelectorRange{splitAt, split > 0 ? count : splitAt} : SelectorRange{0, splitAt};
}

}  // namespace orun
