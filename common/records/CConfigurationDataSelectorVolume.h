#pragma once
// Per-client selector volume gains: up to 20 {label id, gain step} entries
// per client, in the order they were added (a removal moves the last entry
// into the freed place). Every change calls OnSelectorVolumeChanged, which
// the configuration object turns into the client's flag, the observers'
// marks and a save request.
//
// A count outside 0..20 (a damaged record written in place) is read as at
// most 20, so no operation looks beyond the client's own record.
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <cstddef>
#include <cstdint>

#include "common/records/ClientRecords.h"
#include "common/base/ZeroedArray.h"

namespace orun {

class CConfigurationDataSelectorVolume {
 public:
  CConfigurationDataSelectorVolume();
  virtual ~CConfigurationDataSelectorVolume() = default;

  // The client's record; nullptr for an index outside 0..999.
  tagSelectorVolumeGains* GetSelectorVolumeGainsRecord(int client);
  const tagSelectorVolumeGains* GetSelectorVolumeGainsRecord(int client) const;

  // A list with entries becomes empty (entries -1 / 0) and the change is
  // reported; an empty list is left alone without a report.
  void ClearSelectorVolumeGains(int client);
  // The gain of the first entry for the label; 0 when there is none. False
  // for a client outside 0..999.
  bool GetSelectorVolumeGain(int client, int labelId, std::int16_t& gain) const;
  // Gain not 0: replaces the label's gain or appends an entry (a full list
  // stores nothing); gain 0: removes the label's entry. Reports the change
  // except when there was nothing to remove. False for a client outside
  // 0..999 or a label id outside 10000..29999.
  bool SetSelectorVolumeGain(int client, int labelId, std::int16_t gain);
  // The client's record and its used size (2 + 4 x count); true when the
  // list has entries. False (size 0) for a client outside 0..999.
  bool GetSelectorVolumeGainList(int client, const void*& record, std::size_t& size) const;
  // Copies a received list over the start of the client's record and
  // reports. Refused (false, nothing changed) when the length is above 82,
  // shorter than its count field, the count is outside 0..20 or the entries
  // it announces are not all there.
  bool SetSelectorVolumeGainList(int client, const void* bytes, std::size_t length);

 protected:
  // Wipes the whole record without a report (deleting a client).
  void ResetSelectorVolumeGains(int client);

  virtual void ScheduleSave(std::uint32_t delayMs) = 0;
  virtual void OnSelectorVolumeChanged(int client) = 0;
  // The system-wide output gain step.
  virtual bool GetAudioOutputLevelGainStep(std::uint8_t& step) const = 0;
  // The client's own output step; true when it equals the default record's.
  virtual bool GetClientAudioOutputLevelGainStep(int client, std::uint8_t& step) const = 0;

 private:
  ZeroedArray<tagSelectorVolumeGains> m_gains;  // kMaxClients
};

}  // namespace orun
