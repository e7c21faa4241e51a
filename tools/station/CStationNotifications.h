#pragma once
// The panel station's session notifications, as Deskset's window takes
// them: "audio settings received" (33007, posted once logged in when
// Crossbar sends the own audio settings) asks for an audio restart, which
// the station's command loop carries out on its own thread; the other
// notifications are not used by the station.
//
// Threads: the connection thread posts; the command loop waits on Wake()
// and takes the request.
#include <atomic>
#include <cstdint>

#include "client/ISessionNotifications.h"
#include "platform/CWakeFd.h"

namespace orun {

class CStationNotifications final : public ISessionNotifications {
 public:
  void PostCommand(int id, std::int32_t value) override;
  const CWakeFd& Wake() const { return m_wake; }
  // Whether a restart was asked for since the last call.
  bool TakeAudioRestart();

 private:
  CWakeFd m_wake;
  std::atomic<bool> m_audioRestart{false};
};

}  // namespace orun
