#pragma once
// The names of the systems the configuration knows (local, RTS, Delec): up
// to 96 records with a slot table from (category x 32 + index) to record.
// Changes report the system-list item and ask for a save in 5 s.
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/ConfigurationLimits.h"
#include "common/records/SystemRecords.h"

namespace orun {

class CSystemList {
 public:
  CSystemList();
  virtual ~CSystemList() = default;

  // Empty list: every slot -1, every record's category and index 255.
  void ResetSystemList();
  // Uses the system's slot or takes the next record; false when category or
  // index is outside 0..2 / 0..31 or all 96 records are taken.
  bool SetSystemName(int category, int index, std::string_view name);
  // Empties the system's record (category and index 255, no name), which a
  // later new system takes; false, and nothing reported, when it has none.
  bool ClearSystem(int category, int index);
  // Empty when the system has no slot.
  std::string GetSystemName(int category, int index) const;
  // Replaces the list by `count` records of a received block. Refused (false,
  // list unchanged) unless count is 0..96 and size is count x 100 bytes.
  // Calls OnSystemListChanged either way.
  bool SetSystemList(int count, const void* block, std::size_t size);

  int SystemListCount() const { return m_count; }
  // SystemListCount() records, back to back, as they travel.
  const tagSystemListItem* SystemListRecords() const { return m_records; }

 protected:
  virtual void OnSystemListChanged() {}

 private:
  static int SlotKey(int category, int index);
  void RebuildSlots();

  std::int16_t m_slots[kMaxSystems];
  tagSystemListItem m_records[kMaxSystems];
  int m_count = 0;
};

}  // namespace orun
