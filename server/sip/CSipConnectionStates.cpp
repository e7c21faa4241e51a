/*
 * Moves the connection through its states, at most one transition per Step, while NextDueMs tells
 * the caller how long it may wait before the next one.
 */
#include "server/sip/CSipConnectionStates.h"

#include <algorithm>

namespace orun {

bool CSipConnectionStates::Step(std::uint64_t nowMs, bool stopRequested) {
  switch (m_state) {
    case kStart:
      m_state = m_steps.StartSip() ? kRunning : kStop;
      m_passDueMs = nowMs;  // the first pass at once
      return true;
    case kRunning:
      if (stopRequested || IsRestartRequested()) {
        m_state = kStop;
      } else if (nowMs >= m_passDueMs || (nowMs >= m_lastPassMs + kEarlyPassSpacingMs && IsPassRequested())) {
        // Cleared before the snapshot: a binding changing during the pass asks for the next.
        m_passRequested.store(false, std::memory_order_release);
        // Both times count from this pass, so an early pass also pushes back the regular one.
        m_lastPassMs = nowMs;
        m_passDueMs = nowMs + kPassMs;
        m_steps.ProcessChanges();
      }
      return true;
    case kStop:
      m_steps.StopSip();
      m_state = kIdle;
      return true;
    default:
      if (stopRequested) return false;
      // The request is used up here, after the stop it caused; the next step starts SIP if a port
      // is set.
      if (IsRestartRequested()) m_restart.store(false, std::memory_order_release);
      else if (m_steps.SipPort() != 0) m_state = kStart;
      return true;
  }
}

std::uint64_t CSipConnectionStates::NextDueMs(std::uint64_t nowMs) const {
  switch (m_state) {
    case kRunning: {
      // With the last pass at 5,000 and a request at 5,040, the next is due at 5,100 instead of
      // 6,000.
      const std::uint64_t due =
          IsPassRequested() ? std::min(m_passDueMs, m_lastPassMs + kEarlyPassSpacingMs) : m_passDueMs;
      return due > nowMs ? due : nowMs;
    }
    case kIdle: return IsRestartRequested() ? nowMs : nowMs + kIdleCheckMs;
    default: return nowMs;
  }
}

}  // namespace orun
