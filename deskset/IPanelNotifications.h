#pragma once
// The session's notifications to the panel that change selectors: call
// notifications (33000, 33001), the configuration change (33002), selector
// status (33003), remote talk release (33004), voice activity (33005), new
// selector assignments (33006), system options (33012) and the party-line
// membership answer (33014). The window forwards the ones its companion
// needs after this has handled them. Until they are built it does nothing.
//
// Threads: the user-interface thread only.
#include <cstdint>

namespace orun {

class IPanelNotifications {
 public:
  virtual ~IPanelNotifications() = default;
  virtual void OnNotification(int id, std::int32_t value) {
    (void)id;
    (void)value;
  }
};

}  // namespace orun
