/*
 * Reads and writes entries of a selector block whose stored count may not be believable. Reads go
 * through the clamped count, writes are bounded by the array's capacity, and a raw block can be
 * checked against its size before it is used as a record.
 */
#include "server/config/SelectorBlock.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {

// Clamps to 0..kMaxSelectors, so a negative or oversized count cannot lead the readers past the
// array.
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

bool SetSelectorAssignment(tagSelectorAssignments& block, int entry, tagSelectorAssignment& given) {
  // Entry -1 stands for no selector: the caller's own record is changed to carry no label, and the
  // block stays untouched.
  if (entry == -1) {
    given.labelId = kNoLabel;
    return true;
  }
  // Bounded by capacity, not by the count, which is left as it was; an entry stored beyond the
  // count stays invisible to the getters.
  if (entry < 0 || entry >= kMaxSelectors) return false;
  block.entries[entry] = given;
  return true;
}

bool IsSelectorBlockComplete(const void* block, std::size_t size) {
  // Stays -1 when the block is null or its size is out of bounds, so the single test below refuses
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
