/*
 * Inserts, removes and finds single entries in the selector block of a client or in the default
 * block. Both edits follow one path: fetch the block, change it with the SelectorBlock helpers,
 * report the client, ask for a save. The searches change nothing in the configuration.
 */
#include "server/config/CSelectorEditor.h"

#include <cstring>

#include "common/log/Trace.h"
#include "common/records/SelectorBlock.h"

namespace orun {

void CSelectorEditor::ReportClientChange(int index) {
  if (index == kDefaultRecord) return;
  m_config.MarkClientChange(ClientFlag::Selectors, ChangeItem::SelectorAssignments, index);
}

bool CSelectorEditor::InsertSelectorAssignment(int index, int& position, int labelId, std::uint8_t type) {
  tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  // The label is checked while it is still an int, before it is narrowed to 16 bits for the entry.
  if (!block || (labelId != kNoLabel && !IsLabelIdInRange(labelId))) {
    TracePrint("***ERROR*** Selector entry for label %d not inserted at index %d", labelId, index);
    position = -1;
    return false;
  }
  const int count = SelectorCountOf(*block);
  position = InsertSelectorEntry(*block, position, static_cast<std::int16_t>(labelId), type);
  if (position < 0) {
    TracePrint("***WARNING*** Selector entry for label %d not inserted: index %d holds %d entries", labelId, index,
               count);
  }
  // Reported also when full, so the client is sent its unchanged block.
  ReportClientChange(index);
  m_config.ScheduleSave(kSaveDelayEditMs);
  // A full block also ends here, so a caller that must know whether the entry was stored has to
  // look at position, not at the result.
  return true;
}

bool CSelectorEditor::RemoveSelectorAssignment(int index, int entry) {
  tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  if (!block || !RemoveSelectorEntry(*block, entry, index != kDefaultRecord)) {
    TracePrint("***ERROR*** Selector entry %d of index %d not removed: no such entry", entry, index);
    return false;
  }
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

// Both position and type are replaced by a hit, so a caller that loops must set type again before
// each call. Starting with type 0, a hit of type 1 would otherwise limit the next search to
// entries that share bit 1. After a miss position is -1, and a further call starts again at entry
// 0.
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
