#pragma once
// The trunk bookkeeping the Trunk Master link drives: trunk records,
// allocation requests, remote matrices' connection bits and monitored
// function activity, all under one recursive mutex.
//
// Threads: the reliable-UDP task thread calls it through ITelexTrunking;
// the trunking thread takes CEntryLock around its own use of the parts; the
// client and SIP threads, which already hold the configuration's edit lock
// when they ask, take Mutex() alone. So the order is always: the store's
// edit lock, then this mutex, then a session's own locks. The trunk records
// change sessions and labels, so the task thread's entries take the edit
// lock too. Nothing blocks under the mutex (senders only queue). The task
// thread holds the task lock when it calls, so the task lock is never taken
// under either lock: the trunking thread starts, stops and arbitrates the
// links outside them.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "server/links/CTelexFunctionActivity.h"
#include "server/links/CTelexRequestCycle.h"
#include "server/links/CTelexSystemConnections.h"
#include "server/links/CTelexTrunkTable.h"
#include "server/links/CTrunkAllocationRequestList.h"
#include "server/links/ITelexTrunking.h"

namespace orun {

class CBitSet;
class CConfigurationData;
class IClock;

class CTelexTrunking : public ITelexTrunking {
 public:
  CTelexTrunking(ITelexSessions& sessions, ITelexRequestSender& sender, CBitSet& systems,
                 std::atomic<std::uint8_t>& systemsChanged, const IClock& clock)
      : m_trunks(sessions),
        m_cycle(m_requests, m_trunks, sessions, sender),
        m_systems(systems, systemsChanged, clock),
        m_activity(sessions, sender) {}

  // The store whose edit lock the entries take first; none in tests of the parts alone.
  void SetConfiguration(const CConfigurationData* config) { m_config = config; }

  // The store's edit lock (when there is a store), then the mutex.
  class CEntryLock {
   public:
    explicit CEntryLock(const CTelexTrunking& trunking);

   private:
    std::optional<std::unique_lock<std::shared_mutex>> m_edit;
    std::lock_guard<std::recursive_mutex> m_lock;
  };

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
  const CTelexTrunkTable& Trunks() const { return m_trunks; }
  CTelexRequestCycle& Cycle() { return m_cycle; }
  CTelexSystemConnections& Systems() { return m_systems; }
  CTelexFunctionActivity& Activity() { return m_activity; }

 private:
  const CConfigurationData* m_config = nullptr;
  mutable std::recursive_mutex m_mutex;  // guards every part below
  CTrunkAllocationRequestList m_requests;
  CTelexTrunkTable m_trunks;
  CTelexRequestCycle m_cycle;
  CTelexSystemConnections m_systems;
  CTelexFunctionActivity m_activity;
};

}  // namespace orun
