#pragma once
// Rules of the automatic talk selector that a call notification may add to
// the called client's keys.
#include <cstdint>

#include "common/base/CSoftwareVersion.h"
#include "common/records/ClientRecords.h"

namespace orun {

// The client programs that show a key added this way: iOS from 3.0 up to,
// not including, 3.1.0-27; Android from 3.0 up to, not including, 3.4.3;
// Mac and Linux 3.2 or later; Windows x86 4.0.0-8 or later.
bool TakesAutomaticTalkSelector(const CSoftwareVersion& version);

// True when a key of type talk or talk+listen already shows the label.
bool HasTalkSelector(const tagSelectorAssignments& block, std::int16_t labelId);

// Appends a talk key for the label; false when the block already holds
// 1,100 keys or its count is damaged (the block is then left as it is).
bool AppendTalkSelector(tagSelectorAssignments& block, std::int16_t labelId);

}  // namespace orun
