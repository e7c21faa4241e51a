#pragma once
// Where a client session's notifications go: a window command with its
// value, queued for the user-interface thread (Deskset's main window, a
// Portlink device list; a recorder in tests).
//
// Threads: the connection thread posts; an implementation only queues the
// command for its own thread, never waits for it.
#include <cstdint>

namespace orun {

class ISessionNotifications {
 public:
  virtual ~ISessionNotifications() = default;
  virtual void PostCommand(int id, std::int32_t value) = 0;
};

}  // namespace orun
