/*
 * Keeps system names in a block of records that can be sent as it stands, with m_slots as the
 * index into it: a key from SlotKey gives a record's position, or -1. Naming and clearing update
 * both arrays together, while a received block replaces the records and has the index rebuilt from
 * them. Those changes end in the OnSystemListChanged hook; ResetSystemList does not call it.
 */
#include "common/records/CSystemList.h"

#include <algorithm>
#include <cstring>

#include "common/log/Trace.h"

namespace orun {

CSystemList::CSystemList() { ResetSystemList(); }

void CSystemList::ResetSystemList() {
  std::fill(std::begin(m_slots), std::end(m_slots), std::int16_t{-1});
  std::memset(m_records, 0, sizeof m_records);
  // Zero is a valid category and index, so a record that was only zeroed would pass for a real
  // system.
  for (tagSystemListItem& r : m_records) r.category = r.index = 255;
  m_count = 0;
}

// Category 2, index 5 gives 69; the highest key is 2 * 32 + 31 = 95. The 255/255 of an emptied
// record gives -1.
int CSystemList::SlotKey(int category, int index) {
  if (category < kSystemLocal || category > kSystemDelec || index < 0 || index >= 32) return -1;
  return category * 32 + index;
}

bool CSystemList::SetSystemName(int category, int index, std::string_view name) {
  const int key = SlotKey(category, index);
  if (key < 0) return false;
  int slot = m_slots[key];
  if (slot < 0) {
    // An emptied record first, so emptying and naming again never fills the list.
    const auto emptied = std::find_if(m_records, m_records + m_count, [](const tagSystemListItem& r) {
      return r.category == 255 && r.index == 255;
    });
    // With three records and the second emptied, slot is 1 and the count stays 3; with none
    // emptied, find_if stops at the end, slot is 3 and the count grows to 4.
    slot = static_cast<int>(emptied - m_records);
    if (slot == m_count) {
      if (m_count >= kMaxSystems) return false;
      ++m_count;
    }
    m_slots[key] = static_cast<std::int16_t>(slot);
    m_records[slot].category = static_cast<std::uint8_t>(category);
    m_records[slot].index = static_cast<std::uint8_t>(index);
  }
  SetWideField(m_records[slot].name, name);
  OnSystemListChanged();
  return true;
}

bool CSystemList::ClearSystem(int category, int index) {
  const int key = SlotKey(category, index);
  if (key < 0 || m_slots[key] < 0) return false;
  tagSystemListItem& record = m_records[m_slots[key]];
  // The record stays in place and m_count is not lowered, so the positions held in m_slots for
  // other systems remain right.
  std::memset(&record, 0, sizeof record);
  record.category = record.index = 255;
  m_slots[key] = -1;
  OnSystemListChanged();
  return true;
}

std::string CSystemList::GetSystemName(int category, int index) const {
  const int key = SlotKey(category, index);
  if (key < 0 || m_slots[key] < 0) return {};
  return WideFieldToUtf8(m_records[m_slots[key]].name);
}

bool CSystemList::SetSystemList(int count, const void* block, std::size_t size) {
  const bool ok = count >= 0 && count <= kMaxSystems && size == static_cast<std::size_t>(count) * sizeof(tagSystemListItem) &&
                  (count == 0 || block != nullptr);
  if (ok) {
    if (size > 0) std::memcpy(m_records, block, size);
    // RebuildSlots reads only the first m_count records, so the count has to be set before it
    // runs.
    m_count = count;
    RebuildSlots();
  } else {
    TracePrint("***ERROR*** System list of %d records in %zu bytes refused", count, size);
  }
  OnSystemListChanged();
  return ok;
}

void CSystemList::RebuildSlots() {
  std::fill(std::begin(m_slots), std::end(m_slots), std::int16_t{-1});
  for (int slot = 0; slot < m_count; ++slot) {
    const int key = SlotKey(m_records[slot].category, m_records[slot].index);
    // An empty or damaged record, or a second record of one system, gets no slot.
    if (key >= 0 && m_slots[key] < 0) m_slots[key] = static_cast<std::int16_t>(slot);
  }
}

}  // namespace orun
