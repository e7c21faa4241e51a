/*
 * Keeps what this server knows about itself and its failover partner, and derives from it whose
 * configuration is newer, which status to show and when to fail back. States, ranks and flags are
 * atomics, while the settings sit behind a mutex. Setters store first and then signal the failover
 * thread, so the woken thread finds the new value. Given a registry, the in-step mark is written
 * there and read back by the constructor.
 */
#include "server/failover/CFailoverState.h"

#include <cstdio>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "platform/LocalTime.h"

namespace orun {

namespace {
std::atomic<CFailoverState*> g_published{nullptr};
}  // namespace

CFailoverState* PublishedFailoverState() { return g_published.load(std::memory_order_seq_cst); }
void PublishFailoverState(CFailoverState* state) { g_published.store(state, std::memory_order_seq_cst); }

CFailoverState::CFailoverState(FailoverRole role, const FailoverSettings& settings, IServerRegistry* registry)
    : m_role(role), m_registry(registry), m_wallClock(CalendarTimeNow), m_settings(settings) {
  if (m_registry == nullptr) return;
  unsigned long long lineage = 0;
  unsigned long long changeMs = 0;
  // Reads what SetInStep wrote, the lineage in hex and the time in decimal: "000000000000002a
  // 1700" gives lineage 42 and time 1700. Unless both parts parse, the mark keeps its initial
  // value.
  if (std::sscanf(m_registry->FailoverText(kInStepValue).c_str(), "%16llx %20llu", &lineage, &changeMs) != 2) return;
  m_inStepLineage.store(lineage, std::memory_order_release);
  m_inStepChangeMs.store(changeMs, std::memory_order_release);
}

CFailoverState::InStepMark CFailoverState::InStep() const {
  return {m_inStepLineage.load(std::memory_order_acquire), m_inStepChangeMs.load(std::memory_order_acquire)};
}

void CFailoverState::SetInStep(const InStepMark& mark) {
  // An unchanged mark costs no registry write.
  if (InStep() == mark) return;
  m_inStepLineage.store(mark.lineage, std::memory_order_release);
  m_inStepChangeMs.store(mark.changeMs, std::memory_order_release);
  if (m_registry == nullptr) return;
  // Room enough: 16 hex digits, a space, at most 20 decimal digits and the terminator make 38.
  char text[48];
  std::snprintf(text, sizeof text, "%016llx %llu", static_cast<unsigned long long>(mark.lineage),
                static_cast<unsigned long long>(mark.changeMs));
  m_registry->SetFailoverText(kInStepValue, text);
}

bool CFailoverState::HoldsPairConfiguration() const {
  const std::uint64_t lineage = LocalConfigurationLineage();
  // Zero stands for no lineage, so two zeros do not count as a match.
  return lineage != 0 && lineage == m_inStepLineage.load(std::memory_order_acquire);
}

// Acts on real changes only: setting the same state again traces, writes and wakes nothing. Only a
// secondary records its state in the registry, and the warning appears once, on entering ACTIVE.
void CFailoverState::SetLocal(FailoverState state) {
  const FailoverState old = m_local.exchange(state, std::memory_order_acq_rel);
  if (old == state) return;
  TracePrint("[Failover]: Local Server State ... %s -> %s ", FailoverStateName(old), FailoverStateName(state));
  if (!IsPrimary() && m_registry != nullptr) m_registry->SetFailoverLocalServerState(static_cast<std::uint8_t>(state));
  if (!IsPrimary() && state == FailoverState::Active && !HoldsPairConfiguration())
    LogActivity("[Failover]: WARNING: This server serves a configuration that never received the primary server's "
                "whole configuration (lineage %016llx)",
                static_cast<unsigned long long>(LocalConfigurationLineage()));
  Wake();
  WakeApplication();
}

// The quiet form of SetLocal: no trace, no registry entry and no signal to the application.
void CFailoverState::StoreLocal(FailoverState state) {
  m_local.store(state, std::memory_order_release);
  Wake();
}

void CFailoverState::CompleteConfigurationRead(bool succeeded) {
  m_configurationRead.store(succeeded ? ConfigurationRead::Succeeded : ConfigurationRead::Failed,
                            std::memory_order_release);
  Wake();
}

// Hands out a finished result once and clears it. Any other value stays in place and reads as
// None, so a request still open is not lost.
CFailoverState::ConfigurationRead CFailoverState::TakeConfigurationReadResult() {
  ConfigurationRead result = m_configurationRead.load(std::memory_order_acquire);
  if (result != ConfigurationRead::Succeeded && result != ConfigurationRead::Failed) return ConfigurationRead::None;
  // Only the failover thread clears a result, so nothing is lost in between.
  m_configurationRead.store(ConfigurationRead::None, std::memory_order_release);
  return result;
}

// Forgets the states and the partner's rank, but keeps the settings and the in-step mark.
void CFailoverState::ResetForPass() {
  m_local.store(FailoverState::Unconfigured, std::memory_order_release);
  m_remote.store(static_cast<std::uint32_t>(FailoverState::Unknown), std::memory_order_release);
  m_remoteConfigurationKnown.store(false, std::memory_order_release);
  m_seenRemote = FailoverState::Unknown;
}

void CFailoverState::SetRemoteConfiguration(const ConfigurationRank& rank) {
  m_remoteChangeMs.store(rank.changeMs, std::memory_order_release);
  m_remoteClients.store(rank.clients, std::memory_order_release);
  // Set last: a thread that sees the flag also sees the two values stored before it.
  m_remoteConfigurationKnown.store(true, std::memory_order_release);
}

ConfigurationRank CFailoverState::RemoteConfiguration() const {
  return {m_remoteChangeMs.load(std::memory_order_acquire), m_remoteClients.load(std::memory_order_acquire)};
}

// While the partner's rank is unknown, this and the two comparisons below all return false, so
// "not newer" does not mean "same".
bool CFailoverState::IsPartnerConfigurationNewer() const {
  return IsRemoteConfigurationKnown() && RemoteConfiguration() > LocalConfigurationRank();
}

bool CFailoverState::IsPartnerConfigurationSame() const {
  if (!IsRemoteConfigurationKnown()) return false;
  const ConfigurationRank remote = RemoteConfiguration();
  // Two configurations without a change time are not taken as the same, even if their ranks are
  // equal.
  return remote.changeMs != 0 && remote == LocalConfigurationRank();
}

bool CFailoverState::IsLocalConfigurationNewer() const {
  return IsRemoteConfigurationKnown() && LocalConfigurationRank() > RemoteConfiguration();
}

void CFailoverState::SetRemote(FailoverState state, std::uint16_t clientCount) {
  // A rank learned from a partner that is now unknown must not be compared any more.
  if (state == FailoverState::Unknown) m_remoteConfigurationKnown.store(false, std::memory_order_release);
  // State and count share one word, so readers get a matching pair: state value 2 with 5 clients
  // is 0x00050002. A change of the count alone neither traces nor wakes.
  const std::uint32_t word = static_cast<std::uint32_t>(state) | static_cast<std::uint32_t>(clientCount) << 16;
  const std::uint32_t old = m_remote.exchange(word, std::memory_order_acq_rel);
  if (RemoteStateOf(old) != state) {
    TracePrint("[Failover]: Remote Server State ... %s -> %s ", FailoverStateName(RemoteStateOf(old)),
               FailoverStateName(state));
    Wake();
  }
}

void CFailoverState::SetLinkUp(bool up) {
  // Counts each rise, so a link that dropped and came back between two looks can still be noticed.
  if (up) m_linkUps.fetch_add(1, std::memory_order_acq_rel);
  m_linkUp.store(up, std::memory_order_release);
  Wake();
}

void CFailoverState::RequestHandOver() {
  m_handOver.store(true, std::memory_order_release);
  Wake();
}

void CFailoverState::Wake() const {
  if (CWakeSignal* wake = m_wake.load(std::memory_order_acquire)) wake->Signal();
}

void CFailoverState::WakeApplication() const {
  if (CWakeSignal* wake = m_applicationWake.load(std::memory_order_acquire)) wake->Signal();
}

std::uint32_t CFailoverState::GetAutomaticFailbackDelay() const {
  return orun::GetAutomaticFailbackDelay(Settings().failback, m_wallClock());
}

void CFailoverState::RequestFailbackRestart(const FailbackSetting& failback) {
  {
    const std::lock_guard lock(m_settingsMutex);
    m_settings.failback = failback;
  }
  // Raised after the new setting is in place, so a thread that sees the flag restarts with the new
  // values.
  m_failbackRestart.store(true, std::memory_order_release);
  Wake();
}

void CFailoverState::StartFailbackTimer() {
  const std::uint32_t delayMs = GetAutomaticFailbackDelay();
  // A delay of 0 means no automatic failback; the timer is stopped rather than left to fire at
  // once.
  if (delayMs == 0) m_failbackTimer.Stop();
  else m_failbackTimer.Start(delayMs);
}

// Both servers give the same number for the same situation: 2 or 3 while the primary serves, 4 or
// 5 while the secondary does, the odd one when the other side is in STANDBY. With the primary
// ACTIVE and the secondary in STANDBY, the primary computes 2 + 1 and the secondary also 2 + 1. A
// primary without a secondary address reports 1.
int CFailoverState::GetFailoverStatus() const {
  const bool localActive = Local() == FailoverState::Active;
  if (IsPrimary()) {
    if (Settings().secondaryAddress == 0) return 1;
    if (localActive) return 2 + (Remote() == FailoverState::Standby ? 1 : 0);
    return 4 + (Local() == FailoverState::Standby ? 1 : 0);
  }
  // Tested before the plain case, where it takes the place of 4; once the partner is in STANDBY
  // the status is 5 regardless of lineage.
  if (localActive && Remote() != FailoverState::Standby && !HoldsPairConfiguration())
    return kStatusSecondaryActiveOwnConfiguration;
  if (localActive) return 4 + (Remote() == FailoverState::Standby ? 1 : 0);
  return 2 + (Local() == FailoverState::Standby ? 1 : 0);
}

FailoverSettings CFailoverState::Settings() const {
  std::lock_guard lock(m_settingsMutex);
  return m_settings;
}

// The lock is released before the wake, so the woken thread does not run straight into a held
// mutex.
void CFailoverState::SetSettings(const FailoverSettings& settings) {
  {
    std::lock_guard lock(m_settingsMutex);
    m_settings = settings;
  }
  Wake();
}

}  // namespace orun
