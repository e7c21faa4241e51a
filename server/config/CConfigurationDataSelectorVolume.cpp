/*
 * Keeps one selector volume record per client in a single array, hands out pointers into it (null
 * for an index out of range) and resets a record to the empty list.
 */
#include "server/config/CConfigurationDataSelectorVolume.h"

#include <cstring>

namespace orun {

CConfigurationDataSelectorVolume::CConfigurationDataSelectorVolume()
    : m_gains(MakeZeroedArray<tagSelectorVolumeGains>(kMaxClients)) {}

tagSelectorVolumeGains* CConfigurationDataSelectorVolume::GetSelectorVolumeGainsRecord(int client) {
  return IsClientIndex(client) ? &m_gains[client] : nullptr;
}

const tagSelectorVolumeGains* CConfigurationDataSelectorVolume::GetSelectorVolumeGainsRecord(int client) const {
  return IsClientIndex(client) ? &m_gains[client] : nullptr;
}

void CConfigurationDataSelectorVolume::ClearSelectorVolumeGains(int client) {
  tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  if (!gains) return;
  std::memset(gains, 0, sizeof *gains);
  // Zeroed bytes do not mark an entry as empty: that takes kNoLabel.
  for (tagSelectorVolumeGain& entry : gains->entries) entry.labelId = kNoLabel;
}

}  // namespace orun
