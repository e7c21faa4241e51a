/*
 * Gives a failover pass its process-wide state and its sleep, and carries out hand-overs. A
 * derived body calls Publish before its first wait, since until then the state has no wake-up to
 * signal.
 */
#include "server/failover/CFailoverThread.h"

#include <limits>

#include "common/log/ActivityLog.h"
#include "platform/Clock.h"

namespace orun {

CFailoverThread::CFailoverThread(const char* description, FailoverRole role, const FailoverSettings& settings,
                                 IServerRegistry* registry)
    : CThread(description), m_state(role, settings, registry) {}

CFailoverThread::~CFailoverThread() { Unpublish(); }

void CFailoverThread::Publish() {
  m_state.SetWake(&m_wake);
  PublishFailoverState(&m_state);
}

void CFailoverThread::Unpublish() {
  // Withdraws only its own pointer, so a state published by another thread stays.
  if (PublishedFailoverState() == &m_state) PublishFailoverState(nullptr);
  m_state.SetWake(nullptr);
}

void CFailoverThread::WaitForWork(std::initializer_list<const CTimeout*> timers) {
  std::uint64_t waitMs = std::numeric_limits<std::uint64_t>::max();
  for (const CTimeout* timer : timers) {
    if (!timer->IsActive()) continue;
    const std::uint64_t elapsed = timer->GetElapsed();
    // With a period of 1000 and 400 elapsed, 600 ms are left; an overdue timer gives 0 and ends
    // the wait before it starts.
    const std::uint64_t left = elapsed >= timer->GetPeriod() ? 0 : timer->GetPeriod() - elapsed;
    if (left < waitMs) waitMs = left;
  }
  if (waitMs == 0) return;
  if (waitMs > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) m_wake.Wait();
  else m_wake.WaitFor(static_cast<int>(waitMs));
}

void CFailoverThread::HandOverWhenRequested() {
  // The request is used up even when the states do not fit, so it cannot take effect later.
  if (!m_state.TakeHandOver()) return;
  if (m_state.Local() == FailoverState::Active && m_state.Remote() == FailoverState::Standby) {
    m_state.SetLocal(FailoverState::Standby);
    LogActivity("[Failover]: Local Server Deactivating / Remote Server Activating ");
  }
}

}  // namespace orun
