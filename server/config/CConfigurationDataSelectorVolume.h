#pragma once
// Per-client selector volume gains (up to 20 {label, step} entries each).
// The list operations live with the selector-volume editing; this base holds
// the records and declares what that editing needs from the configuration.
//
// Threads: no lock; the record of a client is written by the thread that
// handles that client's request and read by data processing.
#include <cstdint>

#include "common/ClientRecords.h"
#include "common/ZeroedArray.h"

namespace orun {

class CConfigurationDataSelectorVolume {
 public:
  CConfigurationDataSelectorVolume();
  virtual ~CConfigurationDataSelectorVolume() = default;

  // The client's record; nullptr for an index outside 0..999.
  tagSelectorVolumeGains* GetSelectorVolumeGainsRecord(int client);
  const tagSelectorVolumeGains* GetSelectorVolumeGainsRecord(int client) const;
  // Empties the client's list (count 0, entries -1 / 0).
  void ClearSelectorVolumeGains(int client);

 protected:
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
