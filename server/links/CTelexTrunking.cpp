/*
 * Puts one lock scope around each call into the trunk bookkeeping: an entry builds the lock,
 * forwards its arguments to the trunk table, a trunk record, the request cycle, the system
 * connections or the function activity, and lets go on return. Each call is therefore atomic by
 * itself, but a sequence of calls is not, and the state may change between two of them.
 */
#include "server/links/CTelexTrunking.h"

#include "server/config/CConfigurationData.h"

namespace orun {

using Lock = CTelexTrunking::CEntryLock;

namespace {

// An empty optional means no store is set, and the entry then runs under the mutex alone.
// Otherwise the exclusive lock is moved into the optional and lasts as long as the entry lock
// object.
std::optional<std::unique_lock<std::shared_mutex>> EditLock(const CConfigurationData* config) {
  if (config == nullptr) return std::nullopt;
  return std::unique_lock<std::shared_mutex>(config->AccessMutex());
}

}  // namespace

// Members are initialised in declaration order, so m_edit before m_lock in the class is what sets
// the lock order; swapping them there would invert it. Destruction runs backwards and frees the
// mutex first. The mutex is recursive but the edit lock is not, so a thread that already holds the
// edit lock must not build this object.
CTelexTrunking::CEntryLock::CEntryLock(const CTelexTrunking& trunking)
    : m_edit(EditLock(trunking.m_config)), m_lock(trunking.m_mutex) {}

void CTelexTrunking::DefineTrunk(int port, int trunkNumber) {
  Lock lock(*this);
  m_trunks.DefineTrunk(port, trunkNumber);
}

void CTelexTrunking::UndefineTrunk(int port) {
  Lock lock(*this);
  m_trunks.UndefineTrunk(port);
}

// The answer holds only for the moment of the call, as another thread may undefine the trunk once
// the lock is gone.
bool CTelexTrunking::IsTrunkDefined(int port) const {
  Lock lock(*this);
  return m_trunks.Find(port) != nullptr;
}

int CTelexTrunking::LocalAssignmentCount(int port) const {
  Lock lock(*this);
  return m_trunks.LocalAssignmentCount(port);
}

void CTelexTrunking::SetTrunkAllocation(int port, int local, int localType, int localIndex, int remote, int matrix,
                                        int remoteType, int remoteIndex) {
  Lock lock(*this);
  m_cycle.SetTrunkAllocation(port, local, localType, localIndex, remote, matrix, remoteType, remoteIndex);
}

void CTelexTrunking::FinishTrunkAllocation(int port) {
  Lock lock(*this);
  // A port without a record, or outside the valid range, is ignored without a trace.
  if (CTelexTrunkInfo* trunk = m_trunks.Find(port)) trunk->FinishTrunkAllocation();
}

void CTelexTrunking::ApplyTrunkCrosspoints(int port, std::span<const std::uint8_t> talk,
                                           std::span<const std::uint8_t> listen) {
  Lock lock(*this);
  m_trunks.ApplyTrunkCrosspoints(port, talk, listen);
}

void CTelexTrunking::SetNoTrunksAvailable(int localIndex, int matrix, int remoteType, int remoteIndex) {
  Lock lock(*this);
  m_cycle.SetNoTrunksAvailable(localIndex, matrix, remoteType, remoteIndex);
}

void CTelexTrunking::SetIncomingCallTally(int port, int matrix, int callerType, int callerIndex, int targetType,
                                          int targetIndex, bool on) {
  Lock lock(*this);
  if (CTelexTrunkInfo* trunk = m_trunks.Find(port))
    trunk->SetIncomingCallTally(matrix, callerType, callerIndex, targetType, targetIndex, on);
}

void CTelexTrunking::ResendAllocationRequests() {
  Lock lock(*this);
  m_cycle.ResendAllocationRequests();
}

void CTelexTrunking::ValidateRequest(int port, int localType, int localIndex, int matrix, int remoteType,
                                     int remoteIndex) {
  Lock lock(*this);
  m_cycle.ValidateRequest(port, localType, localIndex, matrix, remoteType, remoteIndex);
}

void CTelexTrunking::MonitorFunctionForActivity(int type, int index, bool on) {
  Lock lock(*this);
  m_activity.MonitorFunctionForActivity(type, index, on);
}

void CTelexTrunking::KillBusyTally(int localIndex, int matrix, int remoteType, int remoteIndex) {
  Lock lock(*this);
  m_cycle.KillBusyTally(localIndex, matrix, remoteType, remoteIndex);
}

void CTelexTrunking::SetSystemTalking(int matrix, bool talking) {
  Lock lock(*this);
  m_systems.SetSystemTalking(matrix, talking);
}

}  // namespace orun
