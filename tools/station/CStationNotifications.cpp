/*
 * Turns the audio settings command into a flag and a wake.
 */
#include "tools/station/CStationNotifications.h"

#include "client/CSessionCore.h"

namespace orun {

void CStationNotifications::PostCommand(int id, std::int32_t) {
  if (id != CSessionCore::kAudioSettingsCommand) return;
  m_audioRestart.store(true, std::memory_order_release);
  m_wake.Signal();
}

bool CStationNotifications::TakeAudioRestart() {
  // Cleared before the flag is taken, so a post in between leaves its wake.
  m_wake.Clear();
  return m_audioRestart.exchange(false, std::memory_order_acq_rel);
}

}  // namespace orun
