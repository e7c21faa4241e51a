#pragma once
// Catches a call on the wrong thread where a class reserves its entry points
// to one thread (the mixer's cycle, the data-processing pass): the first
// checked call, or Bind, names the thread; Release lets a later thread (a
// restart) take over. A wrong thread stops the program at the call, where
// the fault is, instead of showing up later as a data race.
#include <atomic>
#include <cassert>
#include <thread>

namespace orun {

class CThreadAffinity {
 public:
  void Bind() { m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed); }
  void Release() { m_owner.store(std::thread::id(), std::memory_order_relaxed); }
  // True on the owning thread (which the first call becomes).
  bool IsOwner() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected;
    return m_owner.compare_exchange_strong(expected, self, std::memory_order_relaxed) || expected == self;
  }
  void Check() { assert(IsOwner() && "called on a thread this object is not reserved to"); }

 private:
  std::atomic<std::thread::id> m_owner{};
};

}  // namespace orun
