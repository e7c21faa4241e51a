#pragma once
// The line statuses the Master Controller shows: the current one of every
// SIP line, the one last sent, and a flag raised when any changed.
//
// Threads: SIP threads and the reliable-UDP task write statuses; the
// telephone interface thread collects them. A status is stored (release)
// before the flag is raised; the collector clears the flag before it reads.
#include <atomic>
#include <cstdint>

#include "server/links/TelephoneInterfaceProtocol.h"

namespace orun {

class CTelephoneLineStatus {
 public:
  enum : std::uint8_t { kIdle = 0, kInUse = 2 };

  void Clear();
  void Set(int line, std::uint8_t status);
  // Sent in full: current and last sent both take it.
  void SetSent(int line, std::uint8_t status);
  std::uint8_t Current(int line) const { return m_current[line].load(std::memory_order_acquire); }
  // Whether the line's SIP client reported a call up (status 2) and not yet its end (0).
  void SetInCall(int line, bool on) {
    if (line >= 0 && line < kTifLines) m_inCall[line].store(on, std::memory_order_release);
  }
  bool InCall(int line) const { return line >= 0 && line < kTifLines && m_inCall[line].load(std::memory_order_acquire); }
  // When the flag was up: fn(line, status) for every line whose status
  // differs from the one last sent, which takes it.
  template <typename Fn>
  void CollectChanges(Fn&& fn) {
    if (!m_changed.exchange(false, std::memory_order_acq_rel)) return;
    for (int line = 0; line < kTifLines; ++line) {
      const std::uint8_t status = m_current[line].load(std::memory_order_acquire);
      if (status == m_lastSent[line].load(std::memory_order_relaxed)) continue;
      m_lastSent[line].store(status, std::memory_order_relaxed);
      fn(line, status);
    }
  }

 private:
  std::atomic<std::uint8_t> m_current[kTifLines] = {};
  std::atomic<std::uint8_t> m_lastSent[kTifLines] = {};
  std::atomic<bool> m_inCall[kTifLines] = {};
  std::atomic<bool> m_changed{false};
};

// The process's table.
CTelephoneLineStatus& TelephoneLineStatus();

}  // namespace orun
