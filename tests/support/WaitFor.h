#pragma once
// The one bounded wait of threaded tests: generous on a loaded machine, yet
// returning as soon as the condition holds.
#include <chrono>
#include <thread>

namespace orun::test {

inline constexpr int kDefaultWaitMs = 20000;

template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = kDefaultWaitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace orun::test
