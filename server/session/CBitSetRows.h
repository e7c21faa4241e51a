#pragma once
// A table of equal-sized bit sets, one per row, allocated once on the heap.
// Row() hands out nullptr for a row outside the table, so a row number from
// outside can never reach past it.
//
// Threads: as CBitSet: one writer per row, readers tolerate a row changing.
#include <cstdint>
#include <vector>

#include "common/base/CBitSet.h"

namespace orun {

class CBitSetRows {
 public:
  CBitSetRows(int rows, std::uint16_t bits);
  CBitSetRows(const CBitSetRows&) = delete;
  CBitSetRows& operator=(const CBitSetRows&) = delete;

  CBitSet* Row(int row) { return IsRow(row) ? &m_rows[static_cast<std::size_t>(row)] : nullptr; }
  const CBitSet* Row(int row) const { return IsRow(row) ? &m_rows[static_cast<std::size_t>(row)] : nullptr; }
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  std::uint16_t BitCount() const { return m_bits; }
  bool IsRow(int row) const { return row >= 0 && row < RowCount(); }
  // Sets or clears one bit; false (nothing changed) when row or bit is outside.
  bool SetBitValue(int row, int bit, bool value);
  bool TestBit(int row, int bit) const;
  void ClearAll();

 private:
  std::vector<CBitSet> m_rows;
  std::uint16_t m_bits;
};

}  // namespace orun
