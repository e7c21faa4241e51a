#pragma once
// What other threads may ask of the running application: its start time
// and a restart of the server threads. The application publishes itself
// while it lives, so the administration and web interfaces reach it
// without holding a pointer of their own.
//
// Threads: any thread; the published pointer is an atomic, and the
// application outlives every thread that reads it (it stops them first).
#include <cstdint>

namespace orun {

class IServerControl {
 public:
  virtual ~IServerControl() = default;
  // Seconds since 1970 at the start of the current preparation pass.
  virtual std::int64_t StartTime() const = 0;
  // The pause is waited before the server threads stop; they start again.
  virtual void RequestRestart(std::uint16_t pauseMs) = 0;
};

// The living application; null before it is made and after it is gone.
IServerControl* PublishedServerControl();
void PublishServerControl(IServerControl* control);
// Clears the published pointer only when it is still `control`.
void UnpublishServerControl(IServerControl* control);

}  // namespace orun
