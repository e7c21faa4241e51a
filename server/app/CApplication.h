#pragma once
// Crossbar's application thread: it prepares the process (logs, debug
// filter, update table, configuration, server address, SNMP link, failover),
// then every 100 ms, and at once when the failover state changes or a stop
// or restart is requested, runs the state machine
//
//   STANDBY --ACTIVE--> START --> RUNNING --not ACTIVE, stop or restart--> STOPPING --> STANDBY
//   STANDBY --stop or restart--> LEAVE
//
// and after LEAVE tears the pass down. A restart prepares everything again
// in the same thread after a pause; a stop ends with the final shutdown.
//
// Threads: the main thread calls StartApplication and Stop; any thread may
// call RequestRestart and read the address, folders and start time (the
// object publishes itself as the process's IApplicationControl while it
// lives). The
// application thread alone changes the state, owns the configuration, the
// failover service and the client sessions, and starts and stops the server
// threads. Fields shared with other threads are atomics; the folders are
// written before the thread starts and never again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/base/CThread.h"
#include "common/base/CTimeout.h"
#include "platform/CWakeSignal.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/app/CApplicationUpdateService.h"
#include "server/app/CLogDiskSpaceCheck.h"
#include "server/services/IApplicationControl.h"
#include "server/services/IFailoverService.h"
#include "server/app/INetworkCards.h"
#include "server/services/IServerRegistry.h"
#include "server/services/ProductIdentity.h"
#include "server/app/ISnmpTrapLink.h"
#include "server/app/ServerThreads.h"

namespace orun {

enum class ApplicationState : std::uint8_t { Start = 0, Running = 1, Stopping = 2, Standby = 3, Leave = 4 };
const char* ApplicationStateName(ApplicationState state);

// Pauses of the application thread; tests shorten them.
struct ApplicationTiming {
  std::uint32_t passMs = 100;             // one state-machine pass
  std::uint32_t restartDelayMs = 5000;    // after the teardown of a restart
  std::uint32_t networkRetryMs = 1000;    // while no network card is present
};

// The services the application thread drives; each pass makes a new
// failover service through the factory (and a new configuration of its own).
struct ApplicationServices {
  INetworkCards* networkCards = nullptr;
  IServerRegistry* registry = nullptr;
  IServerThreadSteps* serverThreads = nullptr;
  std::function<std::unique_ptr<IFailoverService>()> createFailover;
  ISnmpTrapLink* snmp = nullptr;                        // nullptr: no trap link
  CLogDiskSpaceCheck::FreeBytesFunction freeDiskBytes;  // nullptr: the file system
  std::function<void(ApplicationState)> onStateChange;  // tests follow the states
};

class CApplication final : public CThread, public IApplicationControl {
 public:
  explicit CApplication(ApplicationServices services, ApplicationTiming timing = {});
  ~CApplication() override;

  // Main thread, once: program folder, product name, registry profile,
  // timer resolution, then the thread. programFolder ends with '/'.
  bool StartApplication(const std::string& programFolder);
  // The same without touching the process's timer resolution (tests).
  void PrepareProcess(const std::string& programFolder);

  // Any thread: the pause is waited before the server threads stop; the
  // request is acted on within one pass.
  void RequestRestart(std::uint16_t pauseMs) override;
  bool IsRestartRequested() const { return m_restartRequested.load(std::memory_order_acquire); }

  // Host order, as every address above the socket layer.
  std::uint32_t ServerAddress() const override { return m_serverAddress.load(std::memory_order_acquire); }
  std::string ServerAddressText() const;
  const std::string& ProgramFolder() const { return m_programFolder; }
  const std::string& GraphicsFolder() const { return m_graphicsFolder; }
  const std::string& SoundFolder() const { return m_soundFolder; }
  const std::string& ProductName() const { return m_productName; }
  std::int64_t StartTime() const override { return m_startTime.load(std::memory_order_acquire); }
  bool IsPrimary() const { return m_primary.load(std::memory_order_acquire); }
  ApplicationState State() const { return m_state.load(std::memory_order_acquire); }
  // True once the thread has ended without starting the server: its
  // configuration file or a key setting could not be used (the reason is in the log).
  bool HasRefusedToStart() const { return m_refusedToStart.load(std::memory_order_acquire); }

 protected:
  void Thread() override;
  void OnStopRequested() override { m_passWake.Signal(); }

 private:
  bool PreparationPass();
  // The registry's key settings put in force; false (logged) when one cannot
  // be used: the server must not start with keys it was not given.
  bool ApplyKeySettings();
  // False when the configuration file may not be used (unreadable, or of a
  // later version): the server must not start and overwrite it.
  bool PrepareConfiguration();
  // Reads the file (a missing one is written from the defaults when asked);
  // false when it may not be used.
  bool ReadConfigurationFile(bool writeWhenMissing);
  // The failover thread's request to read the file again, answered.
  void ReadConfigurationForFailover();
  void SelectServerIpAddress(const std::vector<std::string>& localAddresses);
  void RunStateLoop();
  // A status trap when the failover status differs from the last one sent.
  void ReportSnmpStatus();
  void StepStart();
  void StepRunning();
  void StepStopping();
  void StepStandby();
  void RunScheduledSave();
  // False when the file could not be written (logged once until a save works).
  bool SaveNow();
  void Teardown();
  void FinalShutdown();
  void SetState(ApplicationState state);
  ServerThreadContext ThreadContext() const;

  const ApplicationServices m_services;
  const ApplicationTiming m_timing;
  // Ends a pass's pause early when the failover state changes or a stop or
  // restart is requested.
  CWakeSignal m_passWake;
  CLogDiskSpaceCheck m_diskSpaceCheck;
  CNoSnmpTrapLink m_noSnmp;
  ISnmpTrapLink& m_snmp;
  // 0 is no status, so the first pass always sends one.
  std::uint32_t m_lastSnmpStatus = 0;
  // Installed for the connection threads while this object lives.
  CApplicationUpdateService m_updates;

  // Written before the thread starts.
  std::string m_programFolder;
  std::string m_graphicsFolder;
  std::string m_soundFolder;
  std::string m_productName = kProductName;

  // Shared with other threads.
  std::atomic<std::uint32_t> m_serverAddress{0};
  std::atomic<bool> m_restartRequested{false};
  std::atomic<std::uint16_t> m_restartPauseMs{0};
  std::atomic<std::int64_t> m_startTime{0};
  std::atomic<bool> m_primary{true};
  std::atomic<ApplicationState> m_state{ApplicationState::Standby};
  std::atomic<bool> m_refusedToStart{false};
  bool m_saveFailureReported = false;  // application thread only

  // Application thread only.
  std::unique_ptr<CConfigurationDataFile> m_configuration;
  std::unique_ptr<IFailoverService> m_failover;
  bool m_configurationUsable = true;  // false: neither read nor written
  CTimeout m_archiveTimer;
  int m_networkCardCount = 0;
  std::vector<std::uint32_t> m_interfaceAddresses;  // host order
};

}  // namespace orun
