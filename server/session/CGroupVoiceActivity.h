#pragma once
// Voice activity of party lines and fixed groups: a party line is active
// while one of its talkers is voice-active, a fixed group while one of its
// members is. Each pass compares with the last state and, on a change,
// writes the label's bit of the label voice-activity set and marks a real
// change in the changed set, which the voice-activity broadcast sends on.
//
// Threads: data-processing thread only (the client voice-activity set it
// reads is written by the audio threads without a lock).
#include <array>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"

namespace orun {

class CConfigurationData;
class CSessionTables;

class CGroupVoiceActivity {
 public:
  void Update(CConfigurationData& configuration, CSessionTables& tables);
  // Forget every last state (the thread starts).
  void Reset();

 private:
  std::array<std::uint8_t, kMaxPartyLines> m_partyLines{};
  std::array<std::uint8_t, kMaxFixedGroups> m_fixedGroups{};
};

}  // namespace orun
