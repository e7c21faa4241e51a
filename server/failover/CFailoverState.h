#pragma once
// The failover state of one preparation pass: what this server is (local
// state), what its partner last said it is (remote state and client count),
// the requests the two sides and the application thread hand each other,
// and the failback timer. The running failover thread holds it and
// publishes it process-wide (PublishedFailoverState) while it runs.
//
// Threads:
//   - local state: written by the failover thread, by a link's connection
//     thread (a full transfer's end, issue of the sync) and by the
//     application thread on a reset; read anywhere. Atomic.
//   - remote state and count: one atomic word, written by the link's
//     connection thread, read by the failover thread, so a state is never
//     seen with another report's count.
//   - seen remote state and the failback timer: failover thread only.
//   - each request flag: one side sets it, the other clears it. Atomic.
//   - settings: guarded by m_settingsMutex (the sync replaces them).
// Every change the failover thread must act on signals its wake-up; every
// change the application thread acts on (the local state, a reset or a
// configuration read requested) signals the application's.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "common/base/CTimeout.h"
#include "platform/CWakeSignal.h"
#include "server/services/IFailoverService.h"
#include "server/services/IServerRegistry.h"
#include "server/failover/ConfigurationRank.h"
#include "server/failover/FailbackDelay.h"

namespace orun {

enum class FailoverRole : std::uint8_t { Primary, Secondary };

// The status of a serving secondary whose configuration never received the primary's.
inline constexpr int kStatusSecondaryActiveOwnConfiguration = 6;

// What the failover link needs of the configuration and the registry.
struct FailoverSettings {
  // Addresses in host order.
  std::uint32_t serverAddress = 0;     // this server's address
  std::uint32_t secondaryAddress = 0;  // IP_ADDRESS_FOR_SECONDARY_SERVER; 0: none
  std::uint16_t failoverPort = 0;         // IP_PORT_FOR_FAILOVER_DATA (the primary connects to it)
  std::uint32_t primaryAddress = 0;    // IP_ADDRESS_FOR_PRIMARY_SERVER (the secondary admits only it)
  std::uint16_t activationDelaySeconds = 0;
  FailbackSetting failback;
};

class CFailoverState {
 public:
  // registry: where a secondary stores its local state (may be null in tests).
  CFailoverState(FailoverRole role, const FailoverSettings& settings, IServerRegistry* registry);

  FailoverRole Role() const { return m_role; }
  bool IsPrimary() const { return m_role == FailoverRole::Primary; }

  FailoverState Local() const { return m_local.load(std::memory_order_acquire); }
  // Traced when it changes; a secondary stores the new value in the registry.
  void SetLocal(FailoverState state);
  // The application thread's reset: stored without a trace or a registry
  // write (the application thread does both itself).
  void StoreLocal(FailoverState state);
  // A pass's start values: neither traced nor stored, so a stored ACTIVE is
  // remembered until a real change (a crash meanwhile keeps it).
  void ResetForPass();

  FailoverState Remote() const { return RemoteStateOf(m_remote.load(std::memory_order_acquire)); }
  std::uint16_t RemoteClientCount() const { return RemoteCountOf(m_remote.load(std::memory_order_acquire)); }
  // Traced when the state changes; the count is always stored.
  void SetRemote(FailoverState state, std::uint16_t clientCount);

  // The partner's configuration as its last status described it (a status
  // of an older partner describes none). Stored before the state of the
  // same status, so an evaluation of that state sees it; a remote state of
  // UNKNOWN forgets it.
  void SetRemoteConfiguration(const ConfigurationRank& rank);
  bool IsRemoteConfigurationKnown() const { return m_remoteConfigurationKnown.load(std::memory_order_acquire); }
  ConfigurationRank RemoteConfiguration() const;
  // Compared with LocalConfigurationRank; both false while the partner's is unknown.
  bool IsPartnerConfigurationNewer() const;
  bool IsLocalConfigurationNewer() const;
  // The partner's was last changed at the same moment (never 0: an empty
  // configuration never edited is not the same as any).
  bool IsPartnerConfigurationSame() const;

  // Failover thread only: the remote state at the last evaluation.
  FailoverState SeenRemote() const { return m_seenRemote; }
  void SetSeenRemote(FailoverState state) { m_seenRemote = state; }

  // Secondary: its link to the primary is up (one handler at a time).
  bool IsLinkUp() const { return m_linkUp.load(std::memory_order_acquire); }
  void SetLinkUp(bool up);
  // Links that have come up so far: a link that came and went between two
  // passes of the failover thread is still seen.
  std::uint32_t LinkUpCount() const { return m_linkUps.load(std::memory_order_acquire); }

  // Requests: Request* sets (and wakes), Take* clears and says whether it was set.
  void RequestHandOver();
  bool TakeHandOver() { return m_handOver.exchange(false, std::memory_order_acq_rel); }
  void RequestFullTransfer() { m_fullTransfer.store(true, std::memory_order_release); }
  bool TakeFullTransfer() { return m_fullTransfer.exchange(false, std::memory_order_acq_rel); }
  bool IsFullTransferRequested() const { return m_fullTransfer.load(std::memory_order_acquire); }
  void RequestFilterPush() { m_filterPush.store(true, std::memory_order_release); }
  bool TakeFilterPush() { return m_filterPush.exchange(false, std::memory_order_acq_rel); }
  // A change of the failback setting: stored, and an ACTIVE secondary's
  // failback timer started again with it by the failover thread.
  void RequestFailbackRestart(const FailbackSetting& failback);
  bool TakeFailbackRestart() { return m_failbackRestart.exchange(false, std::memory_order_acq_rel); }
  void RequestReset() {
    m_reset.store(true, std::memory_order_release);
    WakeApplication();
  }
  bool IsResetRequested() const { return m_reset.load(std::memory_order_acquire); }
  void ClearResetRequest() { m_reset.store(false, std::memory_order_release); }

  // The stand-alone secondary's re-read of the configuration file, done by
  // the application thread (which owns the file and its text buffer):
  // the failover thread requests it, the application thread reports the result.
  enum class ConfigurationRead : std::uint8_t { None, Requested, Succeeded, Failed };
  void RequestConfigurationRead() {
    m_configurationRead.store(ConfigurationRead::Requested, std::memory_order_release);
    WakeApplication();
  }
  bool IsConfigurationReadRequested() const {
    return m_configurationRead.load(std::memory_order_acquire) == ConfigurationRead::Requested;
  }
  void CompleteConfigurationRead(bool succeeded);
  // The result once reported (and then None again); None while none is.
  ConfigurationRead TakeConfigurationReadResult();

  // Failover thread only.
  CTimeout& FailbackTimer() { return m_failbackTimer; }
  // Starts the failback timer with GetAutomaticFailbackDelay (a delay of 0 leaves it inactive).
  void StartFailbackTimer();
  std::uint32_t GetAutomaticFailbackDelay() const;

  // The configuration this server last held in step with its partner (both
  // naming one lineage and one time of last change), kept in the registry
  // value kInStepValue across restarts. Any thread.
  struct InStepMark {
    std::uint64_t lineage = 0;
    std::uint64_t changeMs = 0;
    bool operator==(const InStepMark&) const = default;
  };
  static constexpr char kInStepValue[] = "FailoverConfigurationInStep";
  InStepMark InStep() const;
  // Stored (and written to the registry) when it differs.
  void SetInStep(const InStepMark& mark);
  // Whether the configuration served is the pair's: its lineage is the one
  // last held in step with the partner. A secondary whose configuration
  // never received its partner's whole one says so when it activates.
  bool HoldsPairConfiguration() const;

  // The status number of the administration and SNMP reports:
  // 1 "Not Configured", 2 "PRIMARY ACTIVE, Secondary Off-line",
  // 3 "PRIMARY ACTIVE, Secondary Standby", 4 "Primary off-line, SECONDARY ACTIVE",
  // 5 "Primary Standby, SECONDARY ACTIVE", 6 as 4 with a configuration
  // that never received the primary's (kStatusSecondaryActiveOwnConfiguration).
  int GetFailoverStatus() const;

  FailoverSettings Settings() const;
  void SetSettings(const FailoverSettings& settings);

  // The failover thread's wake-up, signalled by every change it acts on.
  void SetWake(CWakeSignal* wake) { m_wake.store(wake, std::memory_order_release); }
  void Wake() const;
  // The application thread's wake-up; set before the failover thread starts.
  void SetApplicationWake(CWakeSignal* wake) { m_applicationWake.store(wake, std::memory_order_release); }
  // The wall clock of the failback delay (tests fix it).
  void SetWallClock(std::function<std::int64_t()> clock) { m_wallClock = std::move(clock); }

 private:
  void WakeApplication() const;
  static FailoverState RemoteStateOf(std::uint32_t word) { return static_cast<FailoverState>(word & 0xFF); }
  static std::uint16_t RemoteCountOf(std::uint32_t word) { return static_cast<std::uint16_t>(word >> 16); }

  const FailoverRole m_role;
  IServerRegistry* const m_registry;
  std::atomic<FailoverState> m_local{FailoverState::Unconfigured};
  std::atomic<std::uint32_t> m_remote{static_cast<std::uint32_t>(FailoverState::Unknown)};  // state | count << 16
  FailoverState m_seenRemote = FailoverState::Unknown;
  std::atomic<bool> m_remoteConfigurationKnown{false};
  std::atomic<std::uint64_t> m_inStepLineage{0};
  std::atomic<std::uint64_t> m_inStepChangeMs{0};
  std::atomic<std::uint64_t> m_remoteChangeMs{0};
  std::atomic<std::uint16_t> m_remoteClients{0};
  std::atomic<bool> m_linkUp{false};
  std::atomic<std::uint32_t> m_linkUps{0};
  std::atomic<bool> m_handOver{false};
  std::atomic<bool> m_fullTransfer{false};
  std::atomic<bool> m_filterPush{false};
  std::atomic<bool> m_failbackRestart{false};
  std::atomic<bool> m_reset{false};
  std::atomic<ConfigurationRead> m_configurationRead{ConfigurationRead::None};
  CTimeout m_failbackTimer;
  std::atomic<CWakeSignal*> m_wake{nullptr};
  std::atomic<CWakeSignal*> m_applicationWake{nullptr};
  std::function<std::int64_t()> m_wallClock;
  mutable std::mutex m_settingsMutex;
  FailoverSettings m_settings;  // guarded by m_settingsMutex
};

// The state of the running failover thread; null while none runs.
CFailoverState* PublishedFailoverState();
void PublishFailoverState(CFailoverState* state);

}  // namespace orun
