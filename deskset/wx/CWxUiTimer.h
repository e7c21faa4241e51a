#pragma once
// IUiTimer on the toolkit's one-shot timer: it fires on the user-interface
// thread through the event loop.
//
// Threads: the user-interface thread only.
#include <wx/timer.h>

#include <functional>

#include "deskset/IUiTimer.h"

namespace orun {

class CWxUiTimer final : public IUiTimer {
 public:
  explicit CWxUiTimer(std::function<void()> fired) : m_timer(std::move(fired)) {}

  void Start(int delayMs) override { m_timer.StartOnce(delayMs); }
  void Stop() override { m_timer.Stop(); }
  bool IsRunning() const override { return m_timer.IsRunning(); }

 private:
  class CTimer final : public wxTimer {
   public:
    explicit CTimer(std::function<void()> fired) : m_fired(std::move(fired)) {}
    void Notify() override { m_fired(); }

   private:
    std::function<void()> m_fired;
  };

  CTimer m_timer;
};

}  // namespace orun
