#include "server/config/CSelectorEditor.h"

#include <cstring>

#include "common/log/Trace.h"
#include "server/config/SelectorBlock.h"

namespace orun {

void CSelectorEditor::ReportClientChange(int index) {
  if (index == kDefaultRecord) return;
  m_config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, index);
}

bool CSelectorEditor::InsertSelectorAssignment(int index, int& position, int labelId, std::uint8_t type) {
  tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  if (!block || (labelId != kNoLabel && !IsLabelIdInRange(labelId))) {
    TracePrint("***ERROR*** Selector entry for label %d not inserted at index %d", labelId, index);
    position = -1;
    return false;
  }
  const int count = SelectorCountOf(*block);
  if (count >= kMaxSelectors) {
    TracePrint("***WARNING*** Selector entry for label %d not inserted: index %d holds %d entries", labelId, index,
               count);
    position = -1;
  } else {
    if (position < 0 || position >= count) {
      position = count;
    } else {
      std::memmove(&block->entries[position + 1], &block->entries[position],
                   kSelectorEntryBytes * static_cast<std::size_t>(count - position));
    }
    tagSelectorAssignment& entry = block->entries[position];
    std::memset(&entry, 0, sizeof entry);
    entry.labelId = static_cast<std::int16_t>(labelId);
    entry.type = type;
    block->selectorCount = static_cast<std::int16_t>(count + 1);
  }
  // Reported also when full, so the client is sent its unchanged block.
  ReportClientChange(index);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

bool CSelectorEditor::RemoveSelectorAssignment(int index, int entry) {
  tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  const int count = block ? SelectorCountOf(*block) : 0;
  if (!block || entry < 0 || entry >= count) {
    TracePrint("***ERROR*** Selector entry %d of index %d not removed: no such entry", entry, index);
    return false;
  }
  std::memmove(&block->entries[entry], &block->entries[entry + 1],
               kSelectorEntryBytes * static_cast<std::size_t>(count - entry - 1));
  block->selectorCount = static_cast<std::int16_t>(count - 1);
  if (index != kDefaultRecord) std::memset(&block->entries[count - 1], 0, kSelectorEntryBytes);
  ReportClientChange(index);
  m_config.ScheduleSave(kSaveDelayEditMs);
  return true;
}

int CSelectorEditor::FindSelectorPosition(int index, int labelId, std::uint8_t typeMask) const {
  const tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  if (!block) return -1;
  const int count = SelectorCountOf(*block);
  for (int entry = 0; entry < count; ++entry) {
    const tagSelectorAssignment& e = block->entries[entry];
    if (e.labelId == labelId && (e.type & typeMask) != 0) return entry;
  }
  return -1;
}

bool CSelectorEditor::FindNextSelectorForLabel(int index, int& position, int labelId, std::uint8_t& type) const {
  const tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  const int count = block ? SelectorCountOf(*block) : 0;
  for (int entry = position < 0 ? 0 : position + 1; entry < count; ++entry) {
    const tagSelectorAssignment& e = block->entries[entry];
    if (e.labelId != labelId || (type != 0 && (e.type & type) == 0)) continue;
    position = entry;
    type = e.type;
    return true;
  }
  position = -1;
  return false;
}

}  // namespace orun
