/*
 * Each timer shares its state with the factory, so a test can still inspect it after the code
 * under test has destroyed the timer. Time moves only in Advance, which calls the callbacks
 * directly.
 */
#pragma once
// One-shot timers fired by hand: a test advances their clock.
#include <functional>
#include <memory>
#include <vector>

#include "deskset/IUiTimerFactory.h"

namespace orun::test {

class CFakeUiTimers final : public IUiTimerFactory {
 public:
  struct State {
    std::function<void()> fired;
    bool running = false;
    int remainingMs = 0;
    int lastDelayMs = 0;
    int starts = 0;
    bool destroyed = false;
  };

  std::unique_ptr<IUiTimer> CreateTimer(std::function<void()> fired) override {
    auto state = std::make_shared<State>();
    state->fired = std::move(fired);
    m_states.push_back(state);
    return std::make_unique<CTimer>(state);
  }

  // Moves the clock on by ms, firing (once each) the timers that expire.
  void Advance(int ms) {
    // Indexing and the copied pointer keep this valid when a callback creates a timer and m_states
    // grows. Such a timer is reached in the same pass: started for 50 ms during Advance(100), it
    // fires as well.
    for (std::size_t i = 0; i < m_states.size(); ++i) {
      const std::shared_ptr<State> state = m_states[i];
      if (!state->running || state->destroyed) continue;
      state->remainingMs -= ms;
      if (state->remainingMs > 0) continue;
      // Cleared before the call, so a callback may start its own timer again; that run then waits
      // for the next Advance.
      state->running = false;
      state->fired();
    }
  }

  int Running() const {
    int n = 0;
    for (const auto& state : m_states) n += state->running && !state->destroyed;
    return n;
  }
  const std::vector<std::shared_ptr<State>>& States() const { return m_states; }

 private:
  class CTimer final : public IUiTimer {
   public:
    explicit CTimer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // Only marks the state, which stops it from firing or counting as running.
    ~CTimer() override { m_state->destroyed = true; }
    void Start(int delayMs) override {
      m_state->running = true;
      m_state->remainingMs = delayMs;
      m_state->lastDelayMs = delayMs;
      ++m_state->starts;
    }
    void Stop() override { m_state->running = false; }
    bool IsRunning() const override { return m_state->running; }

   private:
    std::shared_ptr<State> m_state;
  };

  std::vector<std::shared_ptr<State>> m_states;
};

}  // namespace orun::test
