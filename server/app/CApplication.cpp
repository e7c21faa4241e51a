/*
 * Carries the server through its whole life on one thread: preparation, a loop of timed state
 * steps, teardown, and either another round or the final shutdown. Preparation fills the role, the
 * configuration, the server address and the failover service in that order, because each later
 * part reads the earlier ones. In the loop the failover service's local state decides when
 * sessions and server threads exist, while saves, file checks and archive requests are done
 * between waits. Stop and restart requests arrive as flags plus a wake signal and are acted on
 * only in the state steps, so sessions and threads are torn down in one place.
 */
#include "server/app/CApplication.h"

#include <cstdlib>

#include "common/base/DataFile.h"
#include "common/base/LittleEndian.h"
#include "common/log/ActivityLog.h"
#include "common/log/CDebugFilter.h"
#include "common/log/DebugLog.h"
#include "common/base/SystemTimerResolution.h"
#include "common/log/Trace.h"
#include "common/records/KeySettings.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Ipv4Text.h"
#include "common/net/IpAddressText.h"
#include "platform/LocalTime.h"
#include "server/audio/CPerformanceStatistics.h"
#include "server/session/CClientSessionTable.h"
#include "server/app/CoreStandIns.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/SessionEnvironment.h"
#include "server/app/CClientHandlerServices.h"
#include "server/app/LinkServices.h"
#include "server/sip/Repro.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/ServerRegistry.h"
#include "server/failover/CFailoverState.h"

namespace orun {
namespace {

// A stored failover state of 0xFF counts the same as no stored state: PreparationPass then makes
// this server the primary.
constexpr std::uint8_t kFailoverStateUnset = 0xFF;

// Without real-time priority the mixer and audio threads fall late under
// load; an ordinary user's Crossbar gets none, and only the debug log said so.
void ReportRealTimeRefused(const char* threadDescription) {
  LogActivity("***WARNING*** Real-time priority not permitted (first refused: %s): the mixer and audio threads run "
              "at normal priority and fall late under load.",
              threadDescription);
  // File capabilities belong to the program file, so the hint prints the path of the running
  // program for the operator to use as it stands.
  LogActivity("Give Crossbar's user an rtprio limit ('<user> - rtprio 99' in /etc/security/limits.d/, then log in "
              "again), or give it once with: sudo setcap cap_net_bind_service,cap_sys_nice=+ep %s",
              CurrentProgramPath().c_str());
}
// Being 64 bits wide, it makes the product with an hour count 64-bit too: 2000 hours give
// 7,200,000,000 ms, which 32 bits could not hold.
constexpr std::uint64_t kMsPerHour = 3600000;
constexpr std::size_t kMaxConfigurationPathChars = 199;
// Gives the agent time to read the shutdown trap before the pipe closes.
constexpr std::uint32_t kSnmpShutdownPauseMs = 10;

// Filters the candidates for a replacement server address: loopback reaches only this machine, and
// 169.254 addresses are the self-assigned ones of a link without address configuration.
bool IsUsableAddress(const std::string& address) {
  return address != "127.0.0.1" && address.find("169.254") == std::string::npos;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list) {
    if (item == value) return true;
  }
  return false;
}

}  // namespace

const char* ApplicationStateName(ApplicationState state) {
  switch (state) {
    case ApplicationState::Start: return "START";
    case ApplicationState::Running: return "RUNNING";
    case ApplicationState::Stopping: return "STOPPING";
    case ApplicationState::Standby: return "STANDBY";
    case ApplicationState::Leave: return "LEAVE";
  }
  // Reached only by a value outside the enumeration. With no default label above, a compiler's
  // switch warning can point out a newly added state.
  return "?";
}

// The initialisers read m_services, not the parameter, which has been moved from by then. Members
// are built in declaration order, so m_services must stay declared before m_diskSpaceCheck and
// m_snmp, and m_noSnmp before the reference that may bind to it.
CApplication::CApplication(ApplicationServices services, ApplicationTiming timing)
    : CThread("Application"),
      m_services(std::move(services)),
      m_timing(timing),
      m_diskSpaceCheck(m_services.freeDiskBytes),
      m_snmp(m_services.snmp != nullptr ? *m_services.snmp : m_noSnmp) {
  SetApplicationUpdateService(&m_updates);
  SetClientTrapLink(&m_snmp);
  InstallProcessLinks(ProcessSessionEnvironment());
  SetProcessClientHandlerServices(&ServerClientHandlerServices());
  // Published last, so whoever finds the object through the process-wide control finds the links
  // above already installed.
  PublishApplicationControl(this);
}

CApplication::~CApplication() {
  // Withdrawn first, before the links and members behind the published interface go away.
  UnpublishApplicationControl(this);
  RemoveProcessLinks(ProcessSessionEnvironment());
  SetProcessClientHandlerServices(nullptr);
  SetClientTrapLink(nullptr);
  // Cleared only if it is still this object's service; one installed by somebody else in the
  // meantime stays in place.
  if (&ApplicationUpdateService() == &m_updates) SetApplicationUpdateService(nullptr);
}

void CApplication::PrepareProcess(const std::string& programFolder) {
  ClientSessionTable().Delete();
  m_programFolder = programFolder;
  // Later paths are made by plain appending, so the separator has to be there: "/srv/data" becomes
  // "/srv/data/", and a folder that already ends with one is left alone.
  if (!m_programFolder.empty() && m_programFolder.back() != '/') m_programFolder += '/';
  m_productName = kProductName;
  // The profile is selected before the application thread exists, and so before that thread's
  // first read of the registry settings. Without a match the current profile stays.
  if (auto profile = RegistryProfileFromDataFolder(m_programFolder, m_productName)) SelectRegistryProfile(*profile);
  std::srand(static_cast<unsigned>(MonotonicMs()));
  m_graphicsFolder = GraphicsFolderIn(m_programFolder);
  m_soundFolder = SoundFolderIn(m_programFolder);
  ProcessPerformanceStatistics().InitPerformanceStatistics();
}

bool CApplication::StartApplication(const std::string& programFolder) {
  // Installed before any thread is started from here, so that even the first refusal of real-time
  // priority reaches the activity log.
  SetRealTimeRefusalReporter(&ReportRealTimeRefused);
  PrepareProcess(programFolder);
  SetSystemTimerResolution(1);
  // Must come last: the folders and the product name are plain strings without a lock, and other
  // threads may read them only because they are complete before the thread runs.
  return Start();
}

void CApplication::RequestRestart(std::uint16_t pauseMs) {
  m_restartPauseMs.store(pauseMs, std::memory_order_relaxed);
  m_restartRequested.store(true, std::memory_order_release);  // publishes the pause
  // Cuts short the wait in RunStateLoop. Without it the request would still be noticed, but only
  // when the current pass's pause had run out.
  m_passWake.Signal();
}

std::string CApplication::ServerAddressText() const { return Ipv4Text(ServerAddress()); }

// The new state is stored before the callback runs, so a callback that asks State() sees it. The
// callback runs on the application thread and holds up the state machine until it returns.
void CApplication::SetState(ApplicationState state) {
  m_state.store(state, std::memory_order_release);
  if (m_services.onStateChange) m_services.onStateChange(state);
}

// Built afresh for each call from the current role, address and options. Each port travels with
// the name of the setting it came from, so the two must be chosen by the same role. Without a
// configuration the ports, their names and the sample rate keep the defaults of the structure.
ServerThreadContext CApplication::ThreadContext() const {
  ServerThreadContext context;
  if (m_configuration) {
    const tagSystemOptions& options = m_configuration->System().Options();
    context.dataPort = IsPrimary() ? options.primaryServerDataPort : options.secondaryServerDataPort;
    context.audioPort = IsPrimary() ? options.primaryServerAudioPort : options.secondaryServerAudioPort;
    context.dataPortSetting = IsPrimary() ? cfgkey::kPrimaryServerDataPort : cfgkey::kSecondaryServerDataPort;
    context.audioPortSetting = IsPrimary() ? cfgkey::kPrimaryServerAudioPort : cfgkey::kSecondaryServerAudioPort;
    context.sampleRateHz = options.audioMixSampleRateHz;
  }
  context.networkCardCount = m_networkCardCount;
  context.serverAddress = ServerAddress();
  context.interfaceAddresses = m_interfaceAddresses;
  return context;
}

// Each turn of the loop is one complete life of the server. The loop ends when preparation gives
// up or when a life ends without a restart request; both ways lead through FinalShutdown.
void CApplication::Thread() {
  m_archiveTimer.Stop();
  while (PreparationPass()) {
    RunStateLoop();
    Teardown();
    if (!m_restartRequested.load(std::memory_order_acquire)) break;
    // Cleared only after the teardown, because the state steps test the flag on their way to
    // Leave. A second request that arrives before this point is covered by the same restart.
    m_restartRequested.store(false, std::memory_order_release);
    SleepMs(m_timing.restartDelayMs);
  }
  FinalShutdown();
}

// Returns false in two cases: a stop while waiting for a network address, or key settings or a
// configuration that may not be used. Only the second sets m_refusedToStart, which is how
// HasRefusedToStart tells a refusal from an ordinary stop.
bool CApplication::PreparationPass() {
  std::vector<std::string> addresses = m_services.networkCards->LocalIpv4Addresses();
  while (addresses.empty()) {
    LogActivity("ERROR: No network card detected.");
    if (IsStopRequested()) return false;
    SleepMs(m_timing.networkRetryMs);
    addresses = m_services.networkCards->LocalIpv4Addresses();
  }
  // Counts the reported addresses, so a card with two addresses counts twice, and texts skipped by
  // the loop below are included.
  m_networkCardCount = static_cast<int>(addresses.size());
  // A restart comes through here again with the list of the previous life still in place.
  m_interfaceAddresses.clear();
  for (const std::string& text : addresses) {
    const std::uint32_t address = Ipv4HostFromText(text);
    if (address == 0 || address == kInvalidIpv4) continue;
    m_interfaceAddresses.push_back(address);
  }

  OpenActivityLog(m_programFolder);
  const std::string debugFolder = m_programFolder + "Debug Logs/";
  if (CreateFolders(debugFolder)) OpenDebugLog(debugFolder);
  else TracePrint("ERROR: Unable to create Debug Log sub-directory");
  DebugFilter().SetFilePath(m_programFolder, "DebugFilter.bin");
  DebugFilter().Load();
  LogActivity("%s Crossbar version:  %s", m_productName.c_str(), CrossbarVersionText().c_str());

  const std::optional<std::uint8_t> failoverState = m_services.registry->FailoverLocalServerState();
  // The stored failover state doubles as the role: nothing stored, or 0xFF, means primary, and any
  // other value, 0 included, means secondary. It is settled here because the update file, the
  // configuration and the address choice below all depend on it.
  m_primary.store(!failoverState || *failoverState == kFailoverStateUnset, std::memory_order_release);

  if (IsPrimary()) m_updates.SetUpdateFile(m_programFolder, m_programFolder + "ApplicationUpdate.txt");
  else m_updates.SetUpdateFile({}, {});
  m_updates.ReadApplicationUpdateFile();

  // The key settings come first, and the short circuit leaves the configuration file untouched
  // when they are refused. In that case m_configuration is still empty, and resetting it below
  // does nothing.
  if (!ApplyKeySettings() || !PrepareConfiguration()) {
    m_refusedToStart.store(true, std::memory_order_release);
    // The shared pointer is cleared before the object it points to is destroyed, so the
    // environment never holds a dangling one. Teardown keeps the same order.
    ProcessSessionEnvironment().configuration = nullptr;
    m_configuration.reset();
    CloseDebugLog();
    CloseActivityLog();
    return false;
  }
  // Needs the role and the loaded configuration, and must precede the failover start, which is
  // handed the address chosen here.
  SelectServerIpAddress(addresses);
  m_startTime.store(CalendarTimeNow(), std::memory_order_release);
  m_snmp.Open(m_programFolder);

  FailoverStart failoverStart;
  failoverStart.primary = IsPrimary();
  failoverStart.serverAddress = ServerAddress();
  {
    // The options are copied under the lock and the lock ends with this block, so it is not held
    // while the failover service is created and started.
    const CConfigurationReadLock store(*m_configuration);
    failoverStart.options = m_configuration->System().Options();
  }
  m_failover = m_services.createFailover();
  // Given before Start, so that the service can already wake this thread for its first state
  // change.
  m_failover->SetApplicationWake(&m_passWake);
  m_failover->Start(failoverStart);
  return true;
}

bool CApplication::ApplyKeySettings() {
  std::string error;
  const IServerRegistry& registry = *m_services.registry;
  if (LoadKeySettings([&](std::string_view name) { return registry.KeySetting(name); }, error)) return true;
  // Serving with the built-in keys would expose what the site chose to keep private.
  LogActivity("ERROR: %s. The server does not start.", error.c_str());
  return false;
}

bool CApplication::PrepareConfiguration() {
  std::string fileName = m_programFolder + CConfigurationDataFile::kFileName;
  // A long path is only reported: 199 characters pass silently, 200 give the warning, and
  // preparation goes on either way.
  if (fileName.size() > kMaxConfigurationPathChars) {
    TracePrint("***WARNING*** Configuration file path longer than %zu characters: %s", kMaxConfigurationPathChars,
               fileName.c_str());
  }
  m_configuration = std::make_unique<CConfigurationDataFile>(m_soundFolder, fileName);
  m_configuration->SetGraphicsFolder(m_graphicsFolder);
  // The sessions made at each start reach the configuration through the environment.
  ProcessSessionEnvironment().configuration = m_configuration.get();
  // The secondary reads its file too: its failover settings (its primary's
  // address, the activation delay, failback) hold before the primary's copy
  // arrives, and the copy replaces the rest.
  if (IsPrimary()) {
    const std::string archiveFolder = m_programFolder + CConfigurationArchive::kFolderName;
    // The archive holds copies of the configuration, passwords included, hence the private folder
    // mode. If the folder cannot be made, none is set and the server runs without archives.
    if (CreateFolders(archiveFolder, nullptr, kPrivateFolderMode)) m_configuration->SetArchiveFolder(archiveFolder);
    else TracePrint("ERROR: Unable to create Configuration Archive sub-directory");
  }
  // A save killed between writing and renaming leaves a partial copy with the passwords in it.
  if (const int removed = RemoveAtomicWriteLeftovers(fileName); removed > 0)
    TracePrint("Removed %d unfinished temporary configuration file(s)", removed);
  // Only the primary makes a missing file from the defaults: the
  // secondary's comes with the primary's copy.
  if (!ReadConfigurationFile(IsPrimary())) return false;
  if (!IsPrimary()) return true;
  if (const std::uint32_t hours = m_configuration->System().Options().configurationArchiveIntervalHours; hours != 0) {
    const std::uint64_t periodMs = hours * kMsPerHour;
    // The timer takes 32-bit milliseconds, so long intervals are capped: 24 hours give 86,400,000
    // ms, 1193 hours still fit, and from 1194 hours on the period is UINT32_MAX, about 49.7 days.
    m_archiveTimer.Start(periodMs > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(periodMs));
  }
  return true;
}

// The result says whether the server may go on, not whether a file was read: a missing file gives
// true even when writing the defaults fails. That failure shows only in m_configurationUsable,
// which a caller that needs to know must set to true beforehand. The edit lock is held throughout,
// since reading fills the configuration.
bool CApplication::ReadConfigurationFile(bool writeWhenMissing) {
  const CConfigurationEditLock store(*m_configuration);
  switch (m_configuration->ReadFile()) {
    case ConfigReadStatus::Read: return true;
    case ConfigReadStatus::Missing:
      // Only a missing file is replaced by one from the defaults.
      if (!writeWhenMissing) return true;
      if (m_configuration->WriteFile() != 0) {
        TracePrint("ERROR: Unable to read or write Configuration File");
        LogActivity("WARNING: Unable to read or write Configuration File");
        m_configurationUsable = false;
        return true;  // the server runs on the defaults
      }
      return true;
    case ConfigReadStatus::Unreadable:
    case ConfigReadStatus::TooNew:
      // Starting on the defaults would overwrite the operator's file at the next save.
      LogActivity("ERROR: Configuration file %c%s%c cannot be used: %s. It is left as it is; the server does not start.",
                  '"', m_configuration->FilePath().c_str(), '"', m_configuration->ReadError().c_str());
      return false;
  }
  // Reached only by a status outside the cases above, which is treated as a refusal.
  return false;
}

void CApplication::ReadConfigurationForFailover() {
  // A secondary that was ACTIVE and found no primary serves from its own file.
  m_configurationUsable = true;
  // Both parts are needed, because ReadConfigurationFile also returns true when the defaults could
  // not be written and then clears the flag. The service gets its answer in either case.
  const bool succeeded = ReadConfigurationFile(true) && m_configurationUsable;
  m_failover->OnConfigurationRead(succeeded);
}

void CApplication::SelectServerIpAddress(const std::vector<std::string>& localAddresses) {
  std::string usable;
  for (const std::string& address : localAddresses) {
    if (IsUsableAddress(address)) {
      usable = address;
      break;
    }
  }
  std::string chosen;
  if (IsPrimary()) {
    const CConfigurationEditLock store(*m_configuration);
    const std::string configured = m_configuration->System().PrimaryServerAddressText();
    if (!Contains(localAddresses, configured) && !usable.empty()) {
      m_configuration->SetPrimaryServerIpAddress(Ipv4FromText(usable));  // schedules a save
    }
    chosen = m_configuration->System().PrimaryServerAddressText();
  } else {
    const std::string configured = m_services.registry->IpAddressForLocalServer();
    if (!Contains(localAddresses, configured) && !usable.empty()) m_services.registry->SetIpAddressForLocalServer(usable);
    chosen = m_services.registry->IpAddressForLocalServer();
  }
  std::uint32_t address = Ipv4HostFromText(chosen);
  // Text that is no address leaves 0 as the server address, so readers of ServerAddress have just
  // one value for "none".
  if (address == kInvalidIpv4) address = 0;
  m_serverAddress.store(address, std::memory_order_release);
}

// Each pass runs one step, reports the status and then waits. On a stop while running, the steps
// go from Running to Stopping, Standby and Leave without a wait in between, so the shutdown costs
// no extra pass times.
void CApplication::RunStateLoop() {
  SetState(ApplicationState::Standby);
  while (State() != ApplicationState::Leave) {
    switch (State()) {
      case ApplicationState::Start: StepStart(); break;
      case ApplicationState::Running: StepRunning(); break;
      case ApplicationState::Stopping: StepStopping(); break;
      case ApplicationState::Standby: StepStandby(); break;
      case ApplicationState::Leave: break;
    }
    ReportSnmpStatus();
    // A pending stop or restart runs its steps back to back.
    const bool leaving = IsStopRequested() || m_restartRequested.load(std::memory_order_acquire);
    if (State() != ApplicationState::Leave && !leaving) m_passWake.WaitFor(static_cast<int>(m_timing.passMs));
  }
}

void CApplication::ReportSnmpStatus() {
  // The trap's receivers know the statuses 1-5: a secondary serving its own
  // configuration is, to them, a secondary serving (4).
  int reported = m_failover->FailoverStatus();
  if (reported == kStatusSecondaryActiveOwnConfiguration) reported = 4;
  const auto status = static_cast<std::uint32_t>(reported);
  if (status == m_lastSnmpStatus) return;
  std::uint8_t body[4];
  // The status goes out as four bytes, lowest first: status 4 is sent as 04 00 00 00, whatever the
  // byte order of the machine.
  PutLe32(body, status);
  m_snmp.Send(kSnmpTrapServerStatus, body, sizeof body, false);
  m_lastSnmpStatus = status;
}

void CApplication::StepStart() {
  // Clients that come back at a take-over find the port open at once; the
  // sessions and threads are ready before their handshakes are read.
  OpenDataPort(*m_services.serverThreads, ThreadContext());
  LogActivity("Server configuration file:  %c%s%c ...  # of Configured Users: %d, System Audio Sample Rate: %d KHz ",
              '"', m_configuration->FilePath().c_str(), '"', m_configuration->LocalKindCount(kKindClient),
              static_cast<int>(m_configuration->System().Options().audioMixSampleRateHz / 1000));
  ProcessClientStatistics().ResetAllStatistics();
  SessionEnvironment& environment = ProcessSessionEnvironment();
  // The sound folder and the rate must be in the environment before CreateClientSessions below,
  // and the sessions must exist before the server threads start to serve them.
  environment.soundFolder = m_soundFolder;
  environment.systemRateHz = m_configuration->System().Options().audioMixSampleRateHz;
  CreateClientSessions();
  StartServerThreads(*m_services.serverThreads, ThreadContext());
  SetState(ApplicationState::Running);
}

void CApplication::StepRunning() {
  const bool keepRunning = m_failover->LocalState() == FailoverState::Active && !IsStopRequested() &&
                           !m_restartRequested.load(std::memory_order_acquire);
  // Leaves before the routine work below; a save still pending is then taken by StepStopping.
  if (!keepRunning) {
    SetState(ApplicationState::Stopping);
    return;
  }
  RunScheduledSave();
  m_diskSpaceCheck.Check(m_programFolder);
  m_updates.CheckApplicationUpdateFileChanged();
  if (DebugFilter().CheckFileChanged()) FilterChangedFlag().store(true, std::memory_order_release);
  ProcessPerformanceStatistics().ReportPerformanceStatistics();
  // An inactive timer (no archive interval, or a secondary) counts as expired:
  // the request is raised every pass and the writer archives only with a folder set.
  if (m_archiveTimer.IsExpired()) {
    m_configuration->RequestArchive();
    m_archiveTimer.Restart();
  }
}

// Undoes StepStart in reverse: threads first, then the sessions they work on, and only then the
// last save, when no server thread can still change the configuration.
void CApplication::StepStopping() {
  if (m_restartRequested.load(std::memory_order_acquire)) {
    // The requested pause is spent here with the server threads still running, so clients are
    // served until it ends. A plain stop skips it.
    SleepMs(m_restartPauseMs.load(std::memory_order_relaxed));
  }
  StopServerThreads(*m_services.serverThreads, ThreadContext());
  DeleteClientSessions();
  // TakePendingSave takes a save whose delay has not run out yet, unlike TakeDueSave in
  // RunScheduledSave. The short circuit writes the file only if there was one to take.
  if (m_configuration->ChangeTracker().SaveSchedule().TakePendingSave() && !SaveNow()) {
    LogActivity("WARNING: Configuration changes made since the last save are lost (%s)",
                m_configuration->WriteError().c_str());
  }
  if (m_failover->IsResetRequested()) {
    const FailoverState old = m_failover->LocalState();
    if (old != FailoverState::Unconfigured) {
      TracePrint("[Failover]: Local Server State ... %s -> %s ", FailoverStateName(old),
                 FailoverStateName(FailoverState::Unconfigured));
      m_failover->SetLocalState(FailoverState::Unconfigured);
      // Only a secondary stores its state, because PreparationPass reads a stored state other than
      // 0xFF as the mark of a secondary. The primary changes its state in memory alone.
      if (!IsPrimary()) m_services.registry->SetFailoverLocalServerState(static_cast<std::uint8_t>(FailoverState::Unconfigured));
    }
    m_failover->ClearResetRequest();
  }
  // Standby follows in every case; its step then decides between leaving, starting again and
  // waiting.
  SetState(ApplicationState::Standby);
}

void CApplication::StepStandby() {
  // Tested before the failover state, otherwise a server that is still ACTIVE would start again
  // instead of leaving.
  if (IsStopRequested() || m_restartRequested.load(std::memory_order_acquire)) {
    // What a standing-by server was sent by its partner is kept too.
    if (m_configuration->ChangeTracker().SaveSchedule().TakePendingSave()) (void)SaveNow();
    SetState(ApplicationState::Leave);
    return;
  }
  if (m_failover->IsConfigurationReadRequested()) ReadConfigurationForFailover();
  if (m_failover->LocalState() == FailoverState::Active) {
    // Started in this pass: a take-over waits for the data port, not for
    // the next pass or a save.
    SetState(ApplicationState::Start);
    StepStart();
    return;
  }
  RunScheduledSave();
}

void CApplication::RunScheduledSave() {
  // The result can be ignored, since SaveNow schedules its own retry after a failure.
  if (m_configuration->ChangeTracker().SaveSchedule().TakeDueSave()) SaveNow();
}

bool CApplication::SaveNow() {
  // The pending save was taken before this call.
  TracePrint("Configuration data file updating ...");
  std::int32_t result = 0;
  {
    // Writing the file only reads the configuration, so the read lock is enough. It is released
    // before the logging and before ScheduleSave below.
    const CConfigurationReadLock store(*m_configuration);
    result = m_configuration->WriteFile();
  }
  if (result == 0) {
    if (m_saveFailureReported) LogActivity("Configuration changes saved again");
    m_saveFailureReported = false;
    return true;
  }
  // An operator must learn that edits are at risk, once until a save works again.
  if (!m_saveFailureReported)
    LogActivity("WARNING: Configuration changes could not be saved (%s)", m_configuration->WriteError().c_str());
  m_saveFailureReported = true;
  TracePrint("***ERROR*** Configuration data file could not be written; trying again in %u ms", kSaveDelayEditMs);
  // The changes are still unsaved: ask again, or they would wait for the next edit.
  m_configuration->ScheduleSave(kSaveDelayEditMs);
  return false;
}

void CApplication::Teardown() {
  // The failover service goes first, while the configuration whose reading it can request still
  // exists. The logs are closed last, so the steps before can still write to them.
  m_failover->Stop();
  m_failover.reset();
  ProcessSessionEnvironment().configuration = nullptr;
  m_configuration.reset();
  CloseDebugLog();
  CloseActivityLog();
}

void CApplication::FinalShutdown() {
  // Sent while the link is still open; the pause and Close have to follow in this order.
  m_snmp.Send(kSnmpTrapShutdown, nullptr, 0, false);
  SleepMs(kSnmpShutdownPauseMs);
  m_snmp.Close();
  CleanUpRepro();
  LogActivity("%s Crossbar System shutdown complete.", m_productName.c_str());
}

}  // namespace orun
