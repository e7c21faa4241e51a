/*
 * Names failover states for display and runs the partnerless failover, whose Start makes the
 * server ACTIVE at once without creating a thread.
 */
#include "server/app/IFailoverService.h"

#include "common/log/Trace.h"

namespace orun {

const char* FailoverStateName(FailoverState state) {
  switch (state) {
    case FailoverState::Unknown: return "UNKNOWN";
    case FailoverState::Unconfigured: return "UNCONFIGURED";
    case FailoverState::Standby: return "STANDBY";
    case FailoverState::Active: return "ACTIVE";
  }
  // Reached only by a value outside the enum, such as a cast 7.
  return "UNKNOWN";
}

bool CStandAloneFailover::Start(bool primary) {
  TracePrint("[Failover]: %s Failover Thread started", primary ? "Primary" : "Secondary");
  // Cleared before ACTIVE is stored, so a reader that acquires this ACTIVE no longer sees an older
  // request.
  m_resetRequested.store(false, std::memory_order_release);
  m_local.store(FailoverState::Active, std::memory_order_release);
  return true;
}

// Leaves the local state as it was: still ACTIVE unless someone set another.
void CStandAloneFailover::Stop() { TracePrint("[Failover]: Failover Thread stopped"); }

}  // namespace orun
