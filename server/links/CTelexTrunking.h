#pragma once
// The trunk bookkeeping the Trunk Master link drives: trunk records,
// allocation requests, remote matrices' connection bits and monitored
// function activity, all under one recursive mutex.
//
// Threads: the reliable-UDP task thread calls it through ITelexTrunking;
// the trunking thread and the client and SIP threads take Mutex() around
// their own use of the parts. Nothing blocks under the mutex (senders only
// queue); it is taken before a session's own locks. The task thread holds
// the task lock when it calls, so the task lock is never taken under this
// mutex: the trunking thread starts, stops and arbitrates the links outside it.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "server/links/CTelexFunctionActivity.h"
#include "server/links/CTelexRequestCycle.h"
#include "server/links/CTelexSystemConnections.h"
#include "server/links/CTelexTrunkTable.h"
#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/ITelexTrunking.h"

namespace orun {

class CBitSet;
class IClock;

class CTelexTrunking : public ITelexTrunking {
 public:
  CTelexTrunking(ITelexSessions& sessions, ITelexRequestSender& sender, CBitSet& systems,
                 std::atomic<std::uint8_t>& systemsChanged, const IClock& clock)
      : m_trunks(sessions),
        m_cycle(m_requests, m_trunks, sessions, sender),
        m_systems(systems, systemsChanged, clock),
        m_activity(sessions, sender) {}

  void DefineTrunk(int port, int trunkNumber) override;
  void UndefineTrunk(int port) override;
  bool IsTrunkDefined(int port) const override;
  int LocalAssignmentCount(int port) const override;
  void SetTrunkAllocation(int port, int local, int localType, int localIndex, int remote, int matrix, int remoteType,
                          int remoteIndex) override;
  void FinishTrunkAllocation(int port) override;
  void ApplyTrunkCrosspoints(int port, std::span<const std::uint8_t> talk, std::span<const std::uint8_t> listen) override;
  void SetNoTrunksAvailable(int localIndex, int matrix, int remoteType, int remoteIndex) override;
  void SetIncomingCallTally(int port, int matrix, int callerType, int callerIndex, int targetType, int targetIndex,
                            bool on) override;
  void ResendAllocationRequests() override;
  void ValidateRequest(int port, int localType, int localIndex, int matrix, int remoteType, int remoteIndex) override;
  void MonitorFunctionForActivity(int type, int index, bool on) override;
  void KillBusyTally(int localIndex, int matrix, int remoteType, int remoteIndex) override;
  void SetSystemTalking(int matrix, bool talking) override;

  // The parts, for callers holding Mutex().
  std::recursive_mutex& Mutex() const { return m_mutex; }
  CTrunkAllocationRequestList& Requests() { return m_requests; }
  CTelexTrunkTable& Trunks() { return m_trunks; }
  CTelexRequestCycle& Cycle() { return m_cycle; }
  CTelexSystemConnections& Systems() { return m_systems; }
  CTelexFunctionActivity& Activity() { return m_activity; }

 private:
  mutable std::recursive_mutex m_mutex;  // guards every part below
  CTrunkAllocationRequestList m_requests;
  CTelexTrunkTable m_trunks;
  CTelexRequestCycle m_cycle;
  CTelexSystemConnections m_systems;
  CTelexFunctionActivity m_activity;
};

}  // namespace orun
