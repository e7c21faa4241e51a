#pragma once
// Makes the one-shot timers of the panel's logic: the toolkit's timers in
// the program, timers fired by hand in tests.
//
// Threads: the user-interface thread only.
#include <functional>
#include <memory>

#include "deskset/IUiTimer.h"

namespace orun {

class IUiTimerFactory {
 public:
  virtual ~IUiTimerFactory() = default;
  // fired runs on the user-interface thread each time the timer expires.
  virtual std::unique_ptr<IUiTimer> CreateTimer(std::function<void()> fired) = 0;
};

}  // namespace orun
