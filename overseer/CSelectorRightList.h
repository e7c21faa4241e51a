#pragma once
// The selector dialog's right list without its toolkit: one row per entry
// of the client's block, each holding its own copy of the entry, plus at
// most one split-screen marker row, which is no entry. Rows are addressed
// by position. The block is built back in row order, the split position
// being the number of entries above the marker.
//
// Columns 2-7 start hidden and are widened (never narrowed) once a row
// needs them.
//
// Threads: the user-interface thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/records/ClientRecords.h"

namespace orun {

class CLabelList;

class CSelectorRightList {
 public:
  static constexpr int kColumns = 8;
  enum Column { kName = 0, kSelectorType, kLatchable, kIfb, kIso, kSpeakerDim, kHotKey, kAlwaysOn };

  struct Row {
    bool marker = false;
    tagSelectorAssignment entry{};
  };
  using Texts = std::array<std::string, kColumns>;

  static const char* Header(int column);

  // The block's entries in order, the marker before the entry at the split
  // position (a split beyond the count is taken as none); entries naming
  // hiddenLabel are left out.
  void Load(const tagSelectorAssignments& block, std::optional<std::int16_t> hiddenLabel);
  // Inserts before `position` (-1 or past the end: at the end). A second
  // marker, or an entry beyond the block's 1,100, is refused: false.
  bool Insert(int position, const Row& row);
  bool Remove(int position);
  void Clear() { m_rows.clear(); }

  // Flag changes on an entry row; false (nothing changed) on the marker or
  // outside the list.
  bool ToggleFlag(int position, std::uint8_t flag);
  // No, "Yes (Visible)", "Yes (Invisible)" and back to no.
  bool CycleAlwaysOn(int position);
  bool SetHotKey(int position, std::uint16_t hotkey);

  // Entries and split position into the block; the header is left as it is.
  void Build(tagSelectorAssignments& block) const;

  int Count() const { return static_cast<int>(m_rows.size()); }
  const Row& At(int position) const { return m_rows[position]; }
  bool HasMarker() const;
  int EntryCount() const { return Count() - (HasMarker() ? 1 : 0); }
  Texts RowTexts(int position, const CLabelList& labels) const;
  int Width(int column) const { return m_widths[column]; }

 private:
  Row* EntryRow(int position);
  void Widen(const Row& row);

  std::vector<Row> m_rows;
  std::array<int, kColumns> m_widths{100, 115, 0, 0, 0, 0, 0, 0};
};

}  // namespace orun
