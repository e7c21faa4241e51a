/*
 * Runs the connection to the Trunk Master as a three-state machine: 0 has no links, 1 has links
 * started but none up, 2 is on-line. Each pass handles the current state and returns how long to
 * sleep; the loop then waits on a signal that link events, configuration changes and a stop
 * request can raise early. State 1 covers both a first connection and a lost one, told apart by
 * whether the loss delay is running. The trunk records outlive a short loss and are dropped when
 * that delay expires or the thread ends.
 */
#include "server/links/CTelexTrunkingThread.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "platform/Clock.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CTelexAlphas.h"
#include "server/links/TelexLinkSet.h"
#include "server/links/TelexLocalAlphas.h"
#include "server/links/TelexTrunkingParts.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

std::uint32_t Code() { return TraceCode(kTraceTelexTrunking); }

}  // namespace

CTelexTrunkingThread::CTelexTrunkingThread()
    : CTelexTrunkingThread(ProcessTelexTrunking(), ProcessSessionEnvironment(), TelexAlphas(), ProcessClock()) {}

CTelexTrunkingThread::CTelexTrunkingThread(TelexTrunkingParts& parts, const SessionEnvironment& environment,
                                           CTelexAlphas& alphas, const IClock& clock)
    : CThread("Telex Trunking"),
      m_parts(parts),
      m_environment(environment),
      m_alphas(alphas),
      m_import(alphas, clock),
      m_localPort(kRudpDefaultPort) {}

CTelexTrunkingThread::~CTelexTrunkingThread() = default;

int CTelexTrunkingThread::State() const { return m_parts.state.load(std::memory_order_acquire); }

// The online flag is derived from the state here so the two agree, but they are separate stores:
// another thread may briefly see state 2 with the flag still false.
void CTelexTrunkingThread::SetState(int state) {
  m_parts.state.store(state, std::memory_order_release);
  m_parts.online.store(state == 2, std::memory_order_release);
}

CTelexTrunkingThread::MasterSettings CTelexTrunkingThread::ReadSettings() {
  MasterSettings settings;
  std::uint32_t primary = 0;
  if (CConfigurationData* configuration = m_environment.configuration) {
    // The read lock covers just the copying of the options; the interface is chosen after it is
    // released. Without a configuration the settings keep their defaults.
    CConfigurationReadLock lock(*configuration);
    const tagSystemOptions& options = configuration->System().Options();
    settings.interfaceAddress = options.telexTrunkMasterInterface;
    settings.mainAddress = options.telexTrunkMasterAddress;
    settings.mainPort = options.telexTrunkMasterPort;
    settings.backupAddress = options.telexTrunkMasterBackupAddress;
    settings.backupPort = options.telexTrunkMasterBackupPort;
    primary = options.primaryServerAddress;
  }
  settings.interfaceAddress = ChooseLinkInterface(settings.interfaceAddress, primary);
  m_parts.mainAddressSet.store(settings.mainAddress != 0, std::memory_order_release);
  return settings;
}

void CTelexTrunkingThread::Thread() {
  m_parts.sessions.SetEnvironment(&m_environment);
  m_parts.trunking.SetConfiguration(m_environment.configuration);
  if (CConfigurationData* configuration = m_environment.configuration)
    configuration->ChangeTracker().SetObserverWake(kObserverTelexTrunking, &m_wake);
  SetState(0);
  m_lossDelay.Stop();
  while (!IsStopRequested()) {
    const std::uint32_t waitMs = Pass();
    // Zero asks for another pass at once, typically because the state has just changed. The stop
    // request is tested again so that the thread does not go to sleep after being told to end.
    if (waitMs == 0 || IsStopRequested()) continue;
    // WaitFor takes an int, so longer waits are cut to INT32_MAX ms, about 24.8 days. Waking early
    // does no harm because the next pass works out its wait afresh.
    if (waitMs == kTelexUntilWoken) m_wake.Wait();
    else (void)m_wake.WaitFor(static_cast<int>(std::min<std::uint32_t>(waitMs, INT32_MAX)));
  }
  // The links are stopped before the records are released, and outside the entry lock. State 0
  // means there are none to stop.
  if (State() != 0) StopTelexConnections();
  ReleaseEverything();
  // The change tracker was given the address of a member of this object, so it has to be withdrawn
  // before the thread ends.
  if (CConfigurationData* configuration = m_environment.configuration)
    configuration->ChangeTracker().SetObserverWake(kObserverTelexTrunking, nullptr);
  SetState(0);
}

std::uint32_t CTelexTrunkingThread::Pass() {
  switch (State()) {
    case 0: return Connect();
    case 1: return ConnectingOrLost();
    default: return OnLine();
  }
}

std::uint32_t CTelexTrunkingThread::Connect() {
  const MasterSettings settings = ReadSettings();
  if (settings.interfaceAddress == 0 || settings.mainAddress == 0) return kTelexRetryMs;
  // The baseline that ConnectingOrLost() compares with the current settings to notice changed
  // addresses.
  m_snapshot = settings;
  TelexLinkSettings links;
  settings.FillLinkSettings(links, m_localPort);
  links.wake = &m_wake;
  // Any non-zero result counts as failure; the links are then stopped and the state stays 0, so
  // the next pass tries again from the start.
  if (StartTelexConnections(links, &m_parts.trunking, &m_environment) != 0) {
    StopTelexConnections();
    return kTelexRetryMs;
  }
  if (CConfigurationData* configuration = m_environment.configuration) {
    CConfigurationReadLock lock(*configuration);
    UpdateAllLocalAlphas(*configuration, m_alphas);
  }
  SetState(1);
  return 0;
}

std::uint32_t CTelexTrunkingThread::ConnectingOrLost() {
  // Tested before the loss delay, so a link that returns in time cancels the delay and the trunks
  // stay defined.
  if (IsTelexLinkUp()) {
    LogActivity("[Telex Trunking]: Connection established with Telex Trunk Master");
    if (CConfigurationData* configuration = m_environment.configuration)
      (void)configuration->ChangeTracker().StartObserver(kObserverTelexTrunking);
    m_lossDelay.Stop();
    SetState(2);
    return 0;
  }
  // While the delay runs, address changes are not looked at. On expiry the state remains 1 with
  // the timer stopped, so the release happens once and later passes go on to the address
  // comparison below.
  if (m_lossDelay.IsActive()) {
    if (!m_lossDelay.IsExpired()) return kTelexPassMs;
    if (CConfigurationData* configuration = m_environment.configuration)
      (void)configuration->ChangeTracker().StopObserver(kObserverTelexTrunking);
    ReleaseEverything();
    m_lossDelay.Stop();
    LogActivity("[Telex Trunking]: Connection lost with Telex Trunk Master");
    return kTelexPassMs;
  }
  if (!ReadSettings().SameMasters(m_snapshot)) {
    StopTelexConnections();
    SetState(0);
    return 0;
  }
  return kTelexPassMs;
}

std::uint32_t CTelexTrunkingThread::OnLine() {
  if (!IsTelexLinkUp()) {
    TraceWarning(Code(), "***WARNING*** Connection with Trunk Master lost ... shutdown delay of %ds started",
                 static_cast<int>(m_lossDelayMs / 1000));
    // The running timer is what marks state 1 as a loss; without it the next pass would take this
    // for a first connection and never release the trunks.
    m_lossDelay.Start(m_lossDelayMs);
    SetState(1);
    CTelexTrunking::CEntryLock lock(m_parts.trunking);
    m_parts.trunking.Cycle().SetAllRequestsBusy();
    m_parts.trunking.Activity().Clear();
    return 0;
  }
  ArbitrateTelexLinks();
  {
    // This also holds the configuration's edit lock, which is why the alphas are handled here
    // without the read lock that Connect() takes.
    CTelexTrunking::CEntryLock lock(m_parts.trunking);
    if (CConfigurationData* configuration = m_environment.configuration) {
      SendChangedLocalAlphas(*configuration, m_alphas, m_parts.sender);
      (void)m_import.ImportAlphas(*configuration);
    }
    m_parts.trunking.Trunks().CheckTrunkPortsOnline();
    m_parts.trunking.Trunks().UpdateTrunkVoiceActivity();
    m_parts.trunking.Activity().UpdateFunctionActivity();
    m_parts.trunking.Systems().CheckSystemDisconnectDelays();
    return OnLineWait();
  }
}

std::uint32_t CTelexTrunkingThread::OnLineWait() const {
  CTelexTrunking& trunking = m_parts.trunking;
  if (trunking.Trunks().TrunksDefined() > 0 || trunking.Activity().IsAnyMonitored()) return kTelexPassMs;
  // The nearer deadline wins: an import due in 1200 ms and a disconnect delay ending in 300 ms
  // give 300. The comparison below is made in 64 bits before narrowing, so a huge value becomes
  // "until woken" instead of wrapping to a short wait.
  const std::uint64_t next = std::min(m_import.MsUntilDue(), trunking.Systems().MsUntilNextDelayEnds());
  return next >= kTelexUntilWoken ? kTelexUntilWoken : static_cast<std::uint32_t>(next);
}

// Takes the entry lock itself, so it must not be called with that lock held. The selectors are
// released first, while the trunk records still exist.
void CTelexTrunkingThread::ReleaseEverything() {
  CTelexTrunking::CEntryLock lock(m_parts.trunking);
  m_parts.trunking.Cycle().ReleaseAllRemoteSelectors();
  m_parts.trunking.Trunks().UndefineAllTrunks();
  m_parts.trunking.Systems().ClearAll();
}

}  // namespace orun
