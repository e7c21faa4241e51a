#pragma once
// The shape the console's list dialogs give their toolkit-free models:
// columns (header and width in pixels; width 0 hides a column), rows with
// their cells and item data, and the sort a list keeps for the console's
// whole run (a click on the sorted column's header reverses it).
//
// Threads: the user-interface thread only.
#include <algorithm>
#include <string>
#include <vector>

namespace orun {

struct ConsoleListColumn {
  std::string header;
  int width = 0;
};

struct ConsoleListRow {
  int data = 0;
  std::vector<std::string> cells;
};

struct ConsoleListSort {
  int column = 0;
  bool ascending = true;

  void Click(int clicked) {
    if (clicked == column) {
      ascending = !ascending;
    } else {
      column = clicked;
      ascending = true;
    }
  }
};

// Sorts rows by compare(a, b) (negative, 0, positive on two rows) in the
// sort's direction; equal rows keep their order.
template <typename Compare>
void SortListRows(std::vector<ConsoleListRow>& rows, const ConsoleListSort& sort, Compare compare) {
  std::stable_sort(rows.begin(), rows.end(), [&](const ConsoleListRow& a, const ConsoleListRow& b) {
    const int order = compare(a, b);
    return sort.ascending ? order < 0 : order > 0;
  });
}

// The row holding data, or -1.
inline int FindListRow(const std::vector<ConsoleListRow>& rows, int data) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].data == data) return static_cast<int>(i);
  return -1;
}

}  // namespace orun
