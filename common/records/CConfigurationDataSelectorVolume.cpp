/*
 * Keeps each client's selector volume gains as a counted list in a fixed record, and edits it one
 * label at a time or replaces it with a received list. The single-label paths take their bounds
 * from CountOf and their position from FindEntry, so a bad stored count cannot lead them past the
 * entries. OnSelectorVolumeChanged is called only after the record has been written, so the hook
 * finds the new list in place.
 */
#include "common/records/CConfigurationDataSelectorVolume.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::size_t kGainCountBytes = sizeof(std::int16_t);
constexpr std::size_t kGainEntryBytes = sizeof(tagSelectorVolumeGain);

// Clamps a stored count before it serves as a loop bound or an index: -3 reads as 0 and 25 as 20.
// The record itself keeps its count.
int CountOf(const tagSelectorVolumeGains& gains) {
  const int count = gains.count;
  return count < 0 ? 0 : count > kMaxSelectorVolumeGains ? kMaxSelectorVolumeGains : count;
}

int FindEntry(const tagSelectorVolumeGains& gains, int labelId) {
  const int count = CountOf(gains);
  for (int i = 0; i < count; ++i) {
    if (gains.entries[i].labelId == labelId) return i;
  }
  return -1;
}

}  // namespace

CConfigurationDataSelectorVolume::CConfigurationDataSelectorVolume()
    : m_gains(MakeZeroedArray<tagSelectorVolumeGains>(kMaxClients)) {}

tagSelectorVolumeGains* CConfigurationDataSelectorVolume::GetSelectorVolumeGainsRecord(int client) {
  return IsClientIndex(client) ? &m_gains[client] : nullptr;
}

const tagSelectorVolumeGains* CConfigurationDataSelectorVolume::GetSelectorVolumeGainsRecord(int client) const {
  return IsClientIndex(client) ? &m_gains[client] : nullptr;
}

void CConfigurationDataSelectorVolume::ResetSelectorVolumeGains(int client) {
  tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  if (!gains) return;
  std::memset(gains, 0, sizeof *gains);
  for (tagSelectorVolumeGain& entry : gains->entries) entry.labelId = kNoLabel;
}

void CConfigurationDataSelectorVolume::ClearSelectorVolumeGains(int client) {
  tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  // Tests the raw count, not CountOf, so a record with a negative or too large count is wiped and
  // reported as well.
  if (!gains || gains->count == 0) return;
  ResetSelectorVolumeGains(client);
  OnSelectorVolumeChanged(client);
}

bool CConfigurationDataSelectorVolume::GetSelectorVolumeGain(int client, int labelId, std::int16_t& gain) const {
  const tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  if (!gains) return false;
  const int entry = FindEntry(*gains, labelId);
  gain = entry < 0 ? 0 : gains->entries[entry].gainStep;
  return true;
}

bool CConfigurationDataSelectorVolume::SetSelectorVolumeGain(int client, int labelId, std::int16_t gain) {
  tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  if (!gains) return false;
  if (!IsLabelIdInRange(labelId)) {
    TracePrint("***ERROR*** Selector volume gain of client %d refused: label id %d", client, labelId);
    return false;
  }
  const int count = CountOf(*gains);
  const int entry = FindEntry(*gains, labelId);
  if (entry >= 0 && gain != 0) {
    gains->entries[entry].gainStep = gain;
  } else if (entry >= 0) {
    // With 5 entries and entry 1 removed, entry 4 is copied to place 1, place 4 becomes -1 / 0 and
    // the count drops to 4. The list stays without gaps, which appending at count and the used
    // size both rely on.
    const int last = count - 1;
    if (entry != last) gains->entries[entry] = gains->entries[last];
    gains->entries[last] = tagSelectorVolumeGain{kNoLabel, 0};
    gains->count = static_cast<std::int16_t>(last);
  } else if (gain == 0) {
    return true;  // nothing to remove
  } else if (count < kMaxSelectorVolumeGains) {
    gains->entries[count] = tagSelectorVolumeGain{static_cast<std::int16_t>(labelId), gain};
    gains->count = static_cast<std::int16_t>(count + 1);
  } else {
    TracePrint("***WARNING*** Selector volume gain of client %d for label %d dropped: list full", client, labelId);
  }
  // Reported also when a full list stored nothing, so the client is told the list again.
  OnSelectorVolumeChanged(client);
  return true;
}

bool CConfigurationDataSelectorVolume::GetSelectorVolumeGainList(int client, const void*& record,
                                                                 std::size_t& size) const {
  const tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  if (!gains) {
    size = 0;
    return false;
  }
  const int count = CountOf(*gains);
  record = gains;
  // Three entries give 2 + 4 x 3 = 14 bytes. An empty list still hands out its record with size 2,
  // although the result is false.
  size = kGainCountBytes + kGainEntryBytes * static_cast<std::size_t>(count);
  return count > 0;
}

bool CConfigurationDataSelectorVolume::SetSelectorVolumeGainList(int client, const void* bytes, std::size_t length) {
  tagSelectorVolumeGains* gains = GetSelectorVolumeGainsRecord(client);
  if (!gains) return false;
  // Stays -1 when there are too few bytes to hold a count, and the check below then refuses the
  // list. Copying with memcpy puts no alignment demand on the received buffer.
  std::int16_t count = -1;
  if (bytes != nullptr && length >= kGainCountBytes) std::memcpy(&count, bytes, sizeof count);
  if (length > sizeof(tagSelectorVolumeGains) || count < 0 || count > kMaxSelectorVolumeGains ||
      length < kGainCountBytes + kGainEntryBytes * static_cast<std::size_t>(count)) {
    TracePrint("***ERROR*** Selector volume gain list of client %d refused: %zu bytes, count %d", client, length, count);
    return false;
  }
  // Copies the full length, even beyond what the count covers. Entries behind the copied bytes
  // keep their old content, hidden by the new count.
  std::memcpy(gains, bytes, length);
  OnSelectorVolumeChanged(client);
  return true;
}

}  // namespace orun
