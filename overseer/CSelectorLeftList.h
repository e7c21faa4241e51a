#pragma once
// The selector dialog's left list without its toolkit: every label of every
// system that may be assigned to one client, with the cells, row data and
// column widths shown, sorted by a column.
//
// Left out: the client's own label (unless selfAllowed), labels the
// administrator may not assign locally (restriction bit 0) and local RTS
// trunk clients (types 53 and 107).
//
// Sorting: a click on a column header sorts by it; the same column again
// reverses the direction, another one starts at +1. The direction is kept
// process-wide (ResetSortDirection when a dialog is created). Text
// comparisons ignore case; their folded keys are made once, at Fill.
//
// Threads: the user-interface thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

class CConsoleStore;

class CSelectorLeftList {
 public:
  static constexpr int kColumns = 6;
  enum Column { kSystemName = 0, kTypeShort = 1, kName = 2, kListenName = 3, kDescription = 4, kType = 5 };
  // Split talk/listen capable: the upper 16 bits of each row's data.
  static constexpr std::uint32_t kSplitCapable = 3;

  struct Row {
    std::int16_t labelId = -1;
    std::uint32_t data = 0;  // label id, kSplitCapable << 16
    std::array<std::string, kColumns> cells;
    // Sort keys.
    std::array<std::string, kColumns> folded;  // cells in lower case
    std::uint8_t category = 0, kind = 0, clientType = 0;
    bool localClient = false;
  };

  // The headers and starting widths (0 hides a column).
  static const char* Header(int column);
  // Whether a client may be given its own label: the system allows it, or
  // the client is a template or linked to one.
  static bool SelfAssignmentAllowed(const CConsoleStore& store, std::int16_t clientLabel);
  // Fills the rows (and widens columns 0 and 3 where rows need them), then
  // sorts by the current column and direction.
  void Fill(const CConsoleStore& store, std::int16_t clientLabel, bool selfAllowed);
  // A header click.
  void SortBy(int column);
  static void ResetSortDirection();
  static int SortDirection();
  int SortColumn() const { return m_sortColumn; }

  // Rows in the shown order.
  int Count() const { return static_cast<int>(m_order.size()); }
  const Row& At(int position) const { return m_rows[m_order[position]]; }
  int Width(int column) const { return m_widths[column]; }
  // The row showing the label, -1 when none.
  int RowOf(std::int16_t labelId) const;

 private:
  void Sort();

  std::vector<Row> m_rows;   // in the order they were filled
  std::vector<int> m_order;  // shown order: indexes of m_rows (sorting moves no rows)
  std::array<int, kColumns> m_widths{0, 40, 98, 0, 195, 145};
  int m_sortColumn = kTypeShort;
};

}  // namespace orun
