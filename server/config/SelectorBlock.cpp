#include "server/config/SelectorBlock.h"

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

bool SetSelectorAssignment(tagSelectorAssignments& block, int entry, tagSelectorAssignment& given) {
  if (entry == -1) {
    given.labelId = kNoLabel;
    return true;
  }
  if (entry < 0 || entry >= kMaxSelectors) return false;
  block.entries[entry] = given;
  return true;
}

}  // namespace orun
