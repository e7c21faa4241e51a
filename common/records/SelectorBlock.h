#pragma once
// Reading and writing the entries of a selector block. Entry indexes are
// checked against the block's count (reads) or its capacity (writes).
#include <cstddef>
#include <cstdint>

#include "common/records/ClientRecords.h"

namespace orun {

struct SelectorEntryInfo {
  std::int16_t labelId = -1;
  std::uint8_t type = 0;
  bool latchDisable = false;
  bool ifbDestination = false;
  bool isoDestination = false;
};

// The count clamped to 0..1100, so a damaged count never reaches past the entries.
int SelectorCountOf(const tagSelectorAssignments& block);
// Label id of an entry below the count; -1 for entry -1 or an entry not below the count.
std::int16_t GetSelectorLabelId(const tagSelectorAssignments& block, int entry);
// Label id, type and the latch, IFB and ISO bits; entry -1 gives label id -1.
// False for an entry not below the count.
bool GetSelectorAssignment(const tagSelectorAssignments& block, int entry, SelectorEntryInfo& info);
// Whether a received block of `size` bytes holds its whole header, a count
// of 0..1100 and every entry that count announces; traces why not.
bool IsSelectorBlockComplete(const void* block, std::size_t size);
// Inserts an entry that is zero except its label id and type: at the count
// when position is -1 or not below the count, else at position with the
// entries from there on shifted up. Returns where it went, or -1 (nothing
// changed) when the block already holds 1100 entries.
int InsertSelectorEntry(tagSelectorAssignments& block, int position, std::int16_t labelId, std::uint8_t type);
// Removes an entry below the count, shifting the following ones down; with
// clearFreed the freed last entry becomes zero. False for any other entry.
bool RemoveSelectorEntry(tagSelectorAssignments& block, int entry, bool clearFreed);
// Moves entry `from` (below the count) to `to` as a removal followed by an
// insertion of all ten bytes: when `from` lies below `to` the entry lands at
// to - 1, and a `to` at or past the count puts it last. Returns where it
// went, or -1 (nothing changed) for a `from` not below the count.
int MoveSelectorEntry(tagSelectorAssignments& block, int from, int to);
// Overwrites entry 0..1099 with the given one; with entry -1 the table stays
// as it is and only the given entry's label id becomes -1. False otherwise.
bool SetSelectorAssignment(tagSelectorAssignments& block, int entry, tagSelectorAssignment& given);

}  // namespace orun
