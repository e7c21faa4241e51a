#pragma once
// A one-bit wake-up between threads, for waits that must cost nothing while
// nothing happens and almost nothing when something does: Signal is one
// atomic exchange, plus a futex wake only when the waiter is asleep; Wait
// sleeps in the kernel until a signal (signals given while nobody waits are
// kept, several count as one).
//
//   word 0: nothing pending, 1: signalled, 2: the waiter sleeps on the futex
//
// Threads: any thread may Signal; one thread at a time Waits.
#include <atomic>
#include <cstdint>

namespace orun {

class CWakeSignal {
 public:
  void Signal();
  // Returns once a signal was given (consuming it), at once when one is pending.
  void Wait();
  // As Wait, but gives up after timeoutMs; true when signalled.
  bool WaitFor(int timeoutMs);

 private:
  bool WaitImpl(int timeoutMs);  // timeoutMs < 0: no limit

  std::atomic<std::uint32_t> m_word{0};
};

}  // namespace orun
