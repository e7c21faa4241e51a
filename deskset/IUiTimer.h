#pragma once
// A one-shot timer on the user-interface thread, as the window's numbered
// timers were: started again, it restarts; stopped, it does not fire.
// Its callback (given when it is made) may not destroy the timer itself.
//
// Threads: the user-interface thread only.

namespace orun {

class IUiTimer {
 public:
  virtual ~IUiTimer() = default;
  virtual void Start(int delayMs) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
};

}  // namespace orun
