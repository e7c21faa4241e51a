#pragma once
// Makes the panel logic's timers on the toolkit's timers.
//
// Threads: the user-interface thread only.
#include "deskset/IUiTimerFactory.h"
#include "deskset/wx/CWxUiTimer.h"

namespace orun {

class CWxUiTimerFactory final : public IUiTimerFactory {
 public:
  std::unique_ptr<IUiTimer> CreateTimer(std::function<void()> fired) override {
    return std::make_unique<CWxUiTimer>(std::move(fired));
  }
};

}  // namespace orun
