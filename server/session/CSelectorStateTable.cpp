/*
 * Keeps label bits per client row and announces changes to two independent readers. The writing
 * methods end in MarkChanged, which sets the changed-row bit and the failover mark together, so
 * one reader clearing its own mark does not hide the change from the other.
 */
#include "server/session/CSelectorStateTable.h"

namespace orun {

CSelectorStateTable::CSelectorStateTable()
    : m_rows(kMaxClients, kMaxLabels), m_changedRows(kMaxClients), m_hold(new std::atomic<std::uint8_t>[kMaxClients]),
      m_failoverMarks(new std::atomic<std::uint8_t>[kMaxClients]) {
  // The arrays are allocated without initial values, so each atomic gets its zero here. Relaxed is
  // enough while no other thread has the table.
  for (int i = 0; i < kMaxClients; ++i) {
    m_hold[i].store(0, std::memory_order_relaxed);
    m_failoverMarks[i].store(0, std::memory_order_relaxed);
  }
}

void CSelectorStateTable::SetLabel(int row, int labelIndex) {
  // The mark must follow the bit: set first, it could be taken by a reader that still sees the old
  // row, and the change would go unnoticed.
  if (m_rows.SetBitValue(row, labelIndex, true)) MarkChanged(row);
}

void CSelectorStateTable::ClearLabel(int row, int labelIndex) {
  if (IsHeld(row)) return;
  if (m_rows.SetBitValue(row, labelIndex, false)) MarkChanged(row);
}

void CSelectorStateTable::ClearRow(int row) {
  CBitSet* set = m_rows.Row(row);
  if (!set) return;
  set->SetAll(false);
  MarkChanged(row);
}

void CSelectorStateTable::ClearLabelFromAllRows(int labelIndex) {
  for (int row = 0; row < kMaxClients; ++row) {
    // Testing first spares the write in rows that do not have the label.
    if (m_rows.TestBit(row, labelIndex) && m_rows.SetBitValue(row, labelIndex, false)) MarkChanged(row);
  }
}

void CSelectorStateTable::SetHold(int row, bool hold) {
  if (IsClientIndex(row)) m_hold[row].store(hold ? 1 : 0, std::memory_order_release);
}

bool CSelectorStateTable::IsHeld(int row) const {
  return IsClientIndex(row) && m_hold[row].load(std::memory_order_acquire) != 0;
}

void CSelectorStateTable::MarkChanged(int row) {
  if (!IsClientIndex(row)) return;
  m_changedRows.SetBit(static_cast<std::uint16_t>(row));
  m_failoverMarks[row].store(1, std::memory_order_release);
}

bool CSelectorStateTable::TakeFailoverMark(int row) {
  // The cheap look avoids an atomic exchange when nothing is marked; a mark set just afterwards is
  // found by the next call. The exchange decides, so only one of two simultaneous takers gets
  // true.
  if (!IsClientIndex(row) || m_failoverMarks[row].load(std::memory_order_relaxed) == 0) return false;
  return m_failoverMarks[row].exchange(0, std::memory_order_acq_rel) != 0;
}

}  // namespace orun
