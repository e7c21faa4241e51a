#pragma once
// The failover service of a running Crossbar: StartFailover makes the
// failover thread of the role (primary or secondary) from the pass's
// configuration and starts it; StopFailover stops and deletes it. While no
// thread runs the local state reads UNCONFIGURED.
//
// Threads: the application thread calls every method; the thread it owns
// publishes the state for the other threads.
#include <memory>

#include "server/services/IFailoverService.h"
#include "server/services/IServerRegistry.h"
#include "server/failover/CFailoverThread.h"

namespace orun {

class CFailoverService final : public IFailoverService {
 public:
  // registry: where a secondary keeps its state; kept alive by the caller.
  explicit CFailoverService(IServerRegistry& registry) : m_registry(registry) {}
  ~CFailoverService() override;

  bool Start(const FailoverStart& start) override { return StartFailover(start); }
  void Stop() override { StopFailover(); }
  bool StartFailover(const FailoverStart& start);
  void StopFailover();

  FailoverState LocalState() const override;
  void SetLocalState(FailoverState state) override;
  int FailoverStatus() const override;
  bool IsResetRequested() const override;
  void ClearResetRequest() override;
  bool IsConfigurationReadRequested() const override;
  void OnConfigurationRead(bool succeeded) override;
  void SetApplicationWake(CWakeSignal* wake) override { m_applicationWake = wake; }

  // The running thread (tests); null while none runs.
  CFailoverThread* Thread() { return m_thread.get(); }

  // The settings of a pass from its system options.
  static FailoverSettings SettingsFrom(const FailoverStart& start);

 private:
  IServerRegistry& m_registry;
  std::unique_ptr<CFailoverThread> m_thread;
  CWakeSignal* m_applicationWake = nullptr;
};

}  // namespace orun
