#pragma once
// The talk or listen state of every client: one 20,000-bit row per client
// index (bit = label index, label id - 10000), a set of rows changed since
// data processing last looked, and a hold flag per row. A held row keeps its
// bits when labels are cleared, so a panel client that logs out finds its
// keys again at the reconnect restore.
//
// Threads: a row is written by the thread serving its client (connection,
// SIP or Telex thread); data processing reads rows and the changed set
// without a lock, and clears the bits of deleted labels (the bytes are
// changed atomically, so the serving thread's own bits are never lost). Every writer marks the row changed after the bit, and the
// hold flags are atomics. The failover link keeps marks of its own (data
// processing clears the changed set): set with every change, taken by the
// link's connection thread with an atomic exchange.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/base/CBitSet.h"
#include "common/records/ConfigurationLimits.h"
#include "server/session/CBitSetRows.h"

namespace orun {

class CSelectorStateTable {
 public:
  CSelectorStateTable();
  CSelectorStateTable(const CSelectorStateTable&) = delete;
  CSelectorStateTable& operator=(const CSelectorStateTable&) = delete;

  // Each ignores a row outside 0..999 or a label index outside 0..19999.
  void SetLabel(int row, int labelIndex);
  // Leaves a held row as it is.
  void ClearLabel(int row, int labelIndex);
  bool TestLabel(int row, int labelIndex) const { return m_rows.TestBit(row, labelIndex); }
  // Empties the row (held or not) and marks it changed.
  void ClearRow(int row);
  // Clears a deleted label from every row, held rows included (a reconnect
  // must not restore a label that is gone), marking each row it was in.
  void ClearLabelFromAllRows(int labelIndex);
  CBitSet* Row(int row) { return m_rows.Row(row); }
  const CBitSet* Row(int row) const { return m_rows.Row(row); }

  void SetHold(int row, bool hold);
  bool IsHeld(int row) const;
  void MarkChanged(int row);
  CBitSet& ChangedRows() { return m_changedRows; }
  // True once after each change of the row since the last take.
  bool TakeFailoverMark(int row);

 private:
  CBitSetRows m_rows;
  CBitSet m_changedRows;
  std::unique_ptr<std::atomic<std::uint8_t>[]> m_hold;
  std::unique_ptr<std::atomic<std::uint8_t>[]> m_failoverMarks;
};

}  // namespace orun
