/*
 * Runs a three-state loop: state 0 has no links, state 1 has links started but none up, and state
 * 2 is on-line. Each state has one step method, which may change the state and returns how many
 * milliseconds to wait before the next step. The settings read when connecting are kept as a
 * snapshot, and a later difference from them takes the links down and returns to state 0. Line
 * statuses reported by SIP threads go directly to the line table, without passing through the
 * loop.
 */
#include "server/links/CTelexTelephoneInterfaceThread.h"

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CTelephoneLines.h"
#include "server/links/TelephoneInterfaceLinkSet.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

// Written only by a thread object made with the default constructor. The process-wide port status
// reads this flag instead of the thread object, so it needs no pointer to one.
std::atomic<bool> g_processOnline{false};

void ReportStatus(ITelephoneLines& lines, const void* handler, int client, SipPortStatus status) {
  TraceInfo(kTifThreadTrace, "CTelexTelephoneInterfaceThread::SetSIPPortStatus: clientIdx: %d, status: %d, Handler: %p",
            client, static_cast<int>(status), handler);
  SetSIPPortStatus(lines, TelephoneLineStatus(), client, static_cast<std::uint8_t>(status));
}

class CProcessPortStatus final : public ISipPortStatus {
 public:
  bool IsTelephoneInterfaceUp() const override { return g_processOnline.load(std::memory_order_acquire); }
  void SetSIPPortStatus(int client, SipPortStatus status) override {
    ReportStatus(ProcessTelephoneLines(), this, client, status);
  }
};

}  // namespace

ISipPortStatus& TelephoneInterfacePortStatus() {
  static CProcessPortStatus status;
  return status;
}

CTelexTelephoneInterfaceThread::CTelexTelephoneInterfaceThread()
    : CThread("Telex Telephone Interface"),
      m_environment(ProcessSessionEnvironment()),
      m_lines(ProcessTelephoneLines()),
      m_localPort(kRudpDefaultPort),
      m_isProcessThread(true) {}

// Both references are kept, so the environment and the lines must outlive this object. Its state
// is not published to g_processOnline, so TelephoneInterfacePortStatus() does not follow it.
CTelexTelephoneInterfaceThread::CTelexTelephoneInterfaceThread(const SessionEnvironment& environment,
                                                               ITelephoneLines& lines)
    : CThread("Telex Telephone Interface"),
      m_environment(environment),
      m_lines(lines),
      m_localPort(kRudpDefaultPort),
      m_isProcessThread(false) {}

CTelexTelephoneInterfaceThread::~CTelexTelephoneInterfaceThread() = default;

void CTelexTelephoneInterfaceThread::SetSIPPortStatus(int client, SipPortStatus status) {
  ReportStatus(m_lines, this, client, status);
}

// Only state 2 counts as up. A lost link therefore turns the published flag off as soon as state 1
// is entered, not when the loss delay ends.
void CTelexTelephoneInterfaceThread::SetState(int state) {
  m_state.store(state, std::memory_order_release);
  if (m_isProcessThread) g_processOnline.store(state == 2, std::memory_order_release);
}

// The read lock covers just the copying of the options. The interface is chosen from the copies
// after the lock is released.
CTelexTelephoneInterfaceThread::MasterSettings CTelexTelephoneInterfaceThread::ReadSettings() const {
  MasterSettings settings;
  std::uint32_t primary = 0;
  if (CConfigurationData* configuration = m_environment.configuration) {
    CConfigurationReadLock lock(*configuration);
    const tagSystemOptions& options = configuration->System().Options();
    settings.interfaceAddress = options.telexTifMasterInterface;
    settings.mainAddress = options.telexTifMasterAddress;
    settings.mainPort = options.telexTifMasterPort;
    settings.backupAddress = options.telexTifMasterBackupAddress;
    settings.backupPort = options.telexTifMasterBackupPort;
    primary = options.primaryServerAddress;
  }
  settings.interfaceAddress = ChooseLinkInterface(settings.interfaceAddress, primary);
  return settings;
}

void CTelexTelephoneInterfaceThread::Observe(bool on) {
  CConfigurationData* configuration = m_environment.configuration;
  if (configuration == nullptr) return;
  if (on)
    (void)configuration->ChangeTracker().StartObserver(kObserverTelexTelephoneInterface);
  else
    (void)configuration->ChangeTracker().StopObserver(kObserverTelexTelephoneInterface);
}

void CTelexTelephoneInterfaceThread::Thread() {
  SetState(0);
  // State 1 takes an active delay to mean a lost connection, so the delay must be inactive before
  // the first connect.
  m_lossDelay.Stop();
  while (!IsStopRequested()) {
    std::uint32_t waitMs;
    switch (State()) {
      case 0: waitMs = Connect(); break;
      case 1: waitMs = ConnectingOrLost(); break;
      default: waitMs = OnLine(); break;
    }
    // A stop request ends every wait at once.
    if (waitMs > 0 && !IsStopRequested()) (void)m_wake.WaitFor(static_cast<int>(waitMs));
  }
  // State 0 means that no links are running: Connect stops them after a failed start, and the
  // other steps stop them before they return to state 0.
  if (State() != 0) StopTelephoneInterfaceConnections();
  Observe(false);
  SetState(0);
}

std::uint32_t CTelexTelephoneInterfaceThread::Connect() {
  const MasterSettings settings = ReadSettings();
  // The backup address is not required. With the interface or main address at zero, the settings
  // are read again after 5 seconds.
  if (settings.interfaceAddress == 0 || settings.mainAddress == 0) return kRetryMs;
  // The snapshot and the link settings come from the same read, so later comparisons are made
  // against what the links were started with.
  m_snapshot = settings;
  DualLinkSettings links;
  settings.FillLinkSettings(links, m_localPort);
  if (StartTelephoneInterfaceConnections(links, m_lines) != 0) {
    StopTelephoneInterfaceConnections();
    return kRetryMs;
  }
  SetState(1);
  return 0;
}

// Serves both the first connect and a lost link; an active m_lossDelay tells them apart. The link
// is tested first, so one that returns within the delay goes on-line again without a loss being
// logged.
std::uint32_t CTelexTelephoneInterfaceThread::ConnectingOrLost() {
  if (IsTelephoneInterfaceLinkUp()) {
    LogActivity("[RTS Telephone Interface]: Connection established with RTS Master Controller");
    Observe(true);
    m_lossDelay.Stop();
    SetState(2);
    return 0;
  }
  // Settings are not compared while the delay runs. When it expires the state stays 1 and the
  // links keep running, so they can still come up; the next pass finds the delay inactive and goes
  // on to the settings check.
  if (m_lossDelay.IsActive()) {
    if (!m_lossDelay.IsExpired()) return kPassMs;
    Observe(false);
    m_lossDelay.Stop();
    LogActivity("[RTS Telephone Interface]: Connection lost with RTS Master Controller");
    return kPassMs;
  }
  // Change tracking is off at this point, so the settings are read and compared on each pass
  // instead of waiting for a change flag.
  if (!ReadSettings().SameMasters(m_snapshot)) {
    StopTelephoneInterfaceConnections();
    SetState(0);
    return 0;
  }
  return kPassMs;
}

std::uint32_t CTelexTelephoneInterfaceThread::OnLine() {
  ArbitrateTelephoneInterfaceLinks();
  if (!IsTelephoneInterfaceLinkUp()) {
    TraceWarning(kTifThreadTrace, "***WARNING*** Connection with RTS Master Controller lost ... shutdown delay of %ds started",
                 static_cast<int>(m_lossDelayMs / 1000));
    // The delay has to be running before the next step. Otherwise state 1 would look like a first
    // connect, and the loss would be neither logged nor end the change tracking.
    m_lossDelay.Start(m_lossDelayMs);
    SetState(1);
    return 0;
  }
  if (CTelexTelephoneInterfaceConnectionHandler* active = GetActiveTelephoneInterfaceHandler())
    active->CheckPortStatusUpdate();
  CConfigurationData* configuration = m_environment.configuration;
  // The change flag is tested and cleared first, so the settings are read again only after a
  // system options change. A change that leaves the Master Controller settings equal does not
  // disturb the links.
  if (configuration != nullptr &&
      configuration->ChangeTracker().TestAndClear(kObserverTelexTelephoneInterface, ChangeItem::SystemOptions, -1) &&
      !ReadSettings().SameMasters(m_snapshot)) {
    Observe(false);
    StopTelephoneInterfaceConnections();
    SetState(0);
    LogActivity("[RTS Telephone Interface]: Connection terminated with RTS Master Controller");
  }
  return kPassMs;
}

}  // namespace orun
