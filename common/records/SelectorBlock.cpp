/*
 * Edits the entry table of a selector block in place: reads stop at a clamped count, while
 * inserting, removing and moving shift entries with memmove and then store the new count.
 * SelectorCountOf supplies the bound for these, so a count out of range acts as 0 or
 * kMaxSelectors. IsSelectorBlockComplete works on raw bytes and rejects such a count instead, so
 * it can run before a received buffer is used as a block.
 */
#include "common/records/SelectorBlock.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {

int SelectorCountOf(const tagSelectorAssignments& block) {
  const int count = block.selectorCount;
  return count < 0 ? 0 : count > kMaxSelectors ? kMaxSelectors : count;
}

std::int16_t GetSelectorLabelId(const tagSelectorAssignments& block, int entry) {
  if (entry < 0 || entry >= SelectorCountOf(block)) return kNoLabel;
  return block.entries[entry].labelId;
}

bool GetSelectorAssignment(const tagSelectorAssignments& block, int entry, SelectorEntryInfo& info) {
  if (entry == -1) {
    info = SelectorEntryInfo{};
    return true;
  }
  if (entry < 0 || entry >= SelectorCountOf(block)) return false;
  const tagSelectorAssignment& e = block.entries[entry];
  info.labelId = e.labelId;
  info.type = e.type;
  info.latchDisable = TestFlag(e.flags, kEntryLatchDisable);
  info.ifbDestination = TestFlag(e.flags, kEntryIfbDestination);
  info.isoDestination = TestFlag(e.flags, kEntryIsoDestination);
  return true;
}

// The bound is the capacity and selectorCount stays untouched, so with a count of 3 a write to
// entry 5 succeeds but the readers still refuse entry 5.
bool SetSelectorAssignment(tagSelectorAssignments& block, int entry, tagSelectorAssignment& given) {
  if (entry == -1) {
    given.labelId = kNoLabel;
    return true;
  }
  if (entry < 0 || entry >= kMaxSelectors) return false;
  block.entries[entry] = given;
  return true;
}

int InsertSelectorEntry(tagSelectorAssignments& block, int position, std::int16_t labelId, std::uint8_t type) {
  const int count = SelectorCountOf(block);
  if (count >= kMaxSelectors) return -1;
  if (position < 0 || position >= count) {
    position = count;
  } else {
    std::memmove(&block.entries[position + 1], &block.entries[position],
                 kSelectorEntryBytes * static_cast<std::size_t>(count - position));
  }
  tagSelectorAssignment& entry = block.entries[position];
  // After a shift this slot still holds the entry that moved up, so clearing it keeps old flags
  // out of the new one.
  std::memset(&entry, 0, sizeof entry);
  entry.labelId = labelId;
  entry.type = type;
  block.selectorCount = static_cast<std::int16_t>(count + 1);
  return position;
}

bool RemoveSelectorEntry(tagSelectorAssignments& block, int entry, bool clearFreed) {
  const int count = SelectorCountOf(block);
  if (entry < 0 || entry >= count) return false;
  std::memmove(&block.entries[entry], &block.entries[entry + 1],
               kSelectorEntryBytes * static_cast<std::size_t>(count - entry - 1));
  block.selectorCount = static_cast<std::int16_t>(count - 1);
  if (clearFreed) std::memset(&block.entries[count - 1], 0, kSelectorEntryBytes);
  return true;
}

int MoveSelectorEntry(tagSelectorAssignments& block, int from, int to) {
  const int count = SelectorCountOf(block);
  if (from < 0 || from >= count) return -1;
  if (to < 0 || to > count) to = count;
  // Copied first because the removal overwrites this slot. With four entries 0 to 3, moving 1 to 3
  // leaves 0, 2, 3, lowers the target to 2 and yields 0, 2, 1, 3.
  const tagSelectorAssignment moved = block.entries[from];
  (void)RemoveSelectorEntry(block, from, false);
  // The entries after the removed one moved down by one.
  if (from < to) --to;
  std::memmove(&block.entries[to + 1], &block.entries[to], kSelectorEntryBytes * static_cast<std::size_t>(count - 1 - to));
  block.entries[to] = moved;
  // The removal stored count - 1, so the full count has to be put back.
  block.selectorCount = static_cast<std::int16_t>(count);
  return to;
}

bool IsSelectorBlockComplete(const void* block, std::size_t size) {
  // Stays -1 when the pointer is null or the size is out of range, so the one test below refuses
  // those cases too.
  std::int16_t count = -1;
  if (block != nullptr && size >= kSelectorHeaderBytes && size <= sizeof(tagSelectorAssignments)) {
    std::memcpy(&count, static_cast<const std::uint8_t*>(block) + offsetof(tagSelectorAssignments, selectorCount),
                sizeof count);
  }
  if (count < 0 || count > kMaxSelectors || size < kSelectorHeaderBytes + kSelectorEntryBytes * count) {
    TracePrint("***ERROR*** Selector assignments of %zu bytes refused: count %d", size, count);
    return false;
  }
  return true;
}

}  // namespace orun
