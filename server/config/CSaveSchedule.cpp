#include "server/config/CSaveSchedule.h"

namespace orun {

void CSaveSchedule::ScheduleSave(std::uint32_t delayMs) {
  std::uint64_t deadline = NowMs() + delayMs;
  if (deadline == 0) deadline = 1;  // 0 stands for "none pending"
  std::uint64_t pending = m_deadlineMs.load(std::memory_order_acquire);
  while (pending == 0 || deadline < pending) {
    if (m_deadlineMs.compare_exchange_weak(pending, deadline, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return;
    }
  }
}

bool CSaveSchedule::TakeDueSave() {
  std::uint64_t pending = m_deadlineMs.load(std::memory_order_acquire);
  // A writer may only move the deadline earlier, so a due save stays due.
  while (pending != 0 && pending <= NowMs()) {
    if (m_deadlineMs.compare_exchange_weak(pending, 0, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

bool CSaveSchedule::TakePendingSave() { return m_deadlineMs.exchange(0, std::memory_order_acq_rel) != 0; }

}  // namespace orun
