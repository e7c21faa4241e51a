/*
 * Allocates the rows once in the constructor and reaches them through Row(), which turns a bad row
 * number into null. Bits are checked against the common size: a write outside returns false, a
 * read outside gives a clear bit.
 */
#include "server/session/CBitSetRows.h"

namespace orun {

CBitSetRows::CBitSetRows(int rows, std::uint16_t bits) : m_bits(bits) {
  m_rows.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) m_rows.emplace_back(bits);
}

bool CBitSetRows::SetBitValue(int row, int bit, bool value) {
  CBitSet* set = Row(row);
  if (!set || bit < 0 || bit >= m_bits) return false;
  set->SetBitValue(static_cast<std::uint16_t>(bit), value);
  return true;
}

bool CBitSetRows::TestBit(int row, int bit) const {
  const CBitSet* set = Row(row);
  return set && bit >= 0 && bit < m_bits && set->TestBit(static_cast<std::uint16_t>(bit));
}

void CBitSetRows::ClearAll() {
  for (CBitSet& row : m_rows) row.SetAll(false);
}

}  // namespace orun
