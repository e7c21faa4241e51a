#pragma once
// Editing of single selector entries: insert, remove and the searches the
// other editing operations and the sessions use. A block holds at most 1100
// entries; insertion into a full block stores nothing and reports position
// -1. Edits of a client's block set its selectors flag, mark item 13
// (client) and 12 and ask for a save in 10 s.
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock.
#include <cstdint>

#include "server/config/CConfigurationData.h"

namespace orun {

class CSelectorEditor {
 public:
  explicit CSelectorEditor(CConfigurationData& config) : m_config(config) {}

  // index: client or -1 (default block). position -1 (or not below the
  // count) appends; otherwise the entries from position on move up by one.
  // The new entry is zero but for its label id (-1 or a label id) and type.
  // On return position is where the entry went, or -1 when the block was
  // full. False (nothing marked) for an index or label that is unusable.
  bool InsertSelectorAssignment(int index, int& position, int labelId, std::uint8_t type);
  // Moves the following entries down by one and lowers the count; for a
  // client the freed last entry is cleared and the change marked. False
  // for an entry not below the count.
  bool RemoveSelectorAssignment(int index, int entry);
  // The first entry showing the label whose type shares a bit with the
  // mask; -1 when none.
  int FindSelectorPosition(int index, int labelId, std::uint8_t typeMask) const;
  // The first entry after `position` showing the label: with type 0 any
  // entry (its type is returned), else one whose type shares a bit with
  // `type` (replaced by the entry's type). position becomes -1 at the end.
  bool FindNextSelectorForLabel(int index, int& position, int labelId, std::uint8_t& type) const;

 private:
  void ReportClientChange(int index);

  CConfigurationData& m_config;
};

}  // namespace orun
