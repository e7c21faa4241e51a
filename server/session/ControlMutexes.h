#pragma once
// The two control mutexes that serialise the audio path: data processing's
// and the mixer's. Each is waited for at most 200 ms (a logout, which must
// not reset a session the mixer may read, waits longer), and whoever needs
// both takes data processing's first, then the mixer's, and releases them
// in reverse (data processing, the logout). The mixer holds its own for each
// 5 ms cycle; data processing holds its own for the resolution part of each
// pass and the mixer's only for the mix-set hand-over.
//
//   CControlMutex::CLock dp = DataProcessingControlMutex().AcquireControl();
//   if (!dp.IsAcquired()) return;               // traced; try again later
//   CControlMutex::CLock mixer = MixerControlMutex().AcquireControl();
//
// A mutex "exists" only while its thread runs (Create at the start of the
// body, Close at its end). While it does not exist AcquireControl succeeds
// at once without owning anything, so logouts and prompt changes go on
// while the thread is stopped.
//
// Threads: Create and Close by the owning thread's body; AcquireControl from
// any thread. The mutex objects live for the whole process, so a lock taken
// just before Close still releases cleanly.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/CTimedLock.h"

namespace orun {

class CControlMutex {
 public:
  static constexpr std::uint32_t kWaitMs = 200;

  // RAII result of AcquireControl: released on destruction when owned.
  // Not movable: keep it in the scope that needs the mutex.
  class CLock {
   public:
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    // Owned, or the mutex does not exist.
    [[nodiscard]] bool IsAcquired() const { return m_acquired; }
    [[nodiscard]] bool OwnsMutex() const { return m_lock.has_value() && m_lock->IsLocked(); }

   private:
    friend class CControlMutex;
    CLock() : m_acquired(true) {}
    CLock(CControlMutex& owner, std::uint32_t waitMs, bool traceTimeout = true)
        : m_lock(std::in_place, owner.m_mutex, waitMs) {
      m_acquired = m_lock->IsLocked();
      if (!m_acquired && traceTimeout) owner.OnTimeout();
    }
    std::optional<CTimedLock> m_lock;
    bool m_acquired = false;
  };

  // name: as the traces show it ("Data Processing Thread", "Audio Mix Thread");
  // traceCategory: the owner's trace category.
  CControlMutex(const char* name, std::uint32_t traceCategory) : m_name(name), m_traceCategory(traceCategory) {}
  CControlMutex(const CControlMutex&) = delete;
  CControlMutex& operator=(const CControlMutex&) = delete;

  // Owner's body only. Create fails when the mutex exists already (a second
  // body running at once).
  [[nodiscard]] bool Create();
  void Close() { m_exists.store(false, std::memory_order_release); }
  bool Exists() const { return m_exists.load(std::memory_order_acquire); }

  // Waits at most waitMs; a timeout traces "[-] ERROR: <name> Control Mutex
  // timeout!" and gives a lock that is not acquired.
  [[nodiscard]] CLock AcquireControl(std::uint32_t waitMs = kWaitMs);

  // The mixer's attempt at each cycle: no wait and no trace (the real-time
  // cycle neither waits nor logs); the caller counts a lock not acquired.
  [[nodiscard]] CLock TryAcquireControl();

  // Times AcquireControl timed out since the process started.
  std::uint32_t Timeouts() const { return m_timeouts.load(std::memory_order_relaxed); }

 private:
  void OnTimeout();

  const char* const m_name;
  const std::uint32_t m_traceCategory;
  CTimedMutex m_mutex;
  std::atomic<bool> m_exists{false};
  std::atomic<std::uint32_t> m_timeouts{0};
};

// The process's two control mutexes.
CControlMutex& DataProcessingControlMutex();
CControlMutex& MixerControlMutex();

}  // namespace orun
