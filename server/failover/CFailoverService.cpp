/*
 * Owns at most one failover thread and relays the application's questions and orders to that
 * thread's state. Starting again replaces the running thread. Without a thread the queries give
 * fixed answers and the setters do nothing, so callers need not check first. The record store also
 * uses SettingsFrom, when the partner pushes new options.
 */
#include "server/failover/CFailoverService.h"

#include <arpa/inet.h>

#include "common/log/Trace.h"
#include "server/failover/ConfigurationRank.h"
#include "server/failover/CPrimaryFailoverThread.h"
#include "server/failover/FailoverPartnerRecall.h"
#include "server/failover/CSecondaryFailoverThread.h"

namespace orun {

CFailoverService::~CFailoverService() { StopFailover(); }

FailoverSettings CFailoverService::SettingsFrom(const FailoverStart& start) {
  const tagSystemOptions& options = start.options;
  FailoverSettings settings;
  settings.serverAddress = start.serverAddress;
  settings.secondaryAddress = ntohl(options.secondaryServerAddress);  // the record holds network order
  settings.failoverPort = options.failoverDataPort;
  settings.primaryAddress = ntohl(options.primaryServerAddress);
  settings.activationDelaySeconds = options.failoverActivationDelay;
  settings.failback.type = options.failoverAutomaticFailbackType;
  settings.failback.hours = options.failoverAutomaticFailbackHours;
  settings.failback.minutes = options.failoverAutomaticFailbackMinutes;
  return settings;
}

bool CFailoverService::StartFailover(const FailoverStart& start) {
  // The old thread has to be gone before its successor starts.
  StopFailover();
  FailoverSettings settings = SettingsFrom(start);
  // Runs before the thread is made, so that whatever it changes in the settings reaches the
  // constructor.
  KeepOrRecallFailoverPartner(start.primary, LocalConfigurationLineage(), m_registry, settings);
  if (start.primary) m_thread = std::make_unique<CPrimaryFailoverThread>(settings, &m_registry);
  else m_thread = std::make_unique<CSecondaryFailoverThread>(settings, &m_registry);
  // Set before Start, so that even the first state change can wake the application.
  m_thread->State().SetApplicationWake(m_applicationWake);
  if (m_thread->Start()) return true;
  // After a failed start no thread is kept, and LocalState reads UNCONFIGURED.
  m_thread.reset();
  return false;
}

void CFailoverService::StopFailover() {
  if (m_thread == nullptr) return;
  m_thread->Stop();
  m_thread.reset();
  TracePrint("[Failover]: Thread Stopped");
}

FailoverState CFailoverService::LocalState() const {
  return m_thread != nullptr ? m_thread->State().Local() : FailoverState::Unconfigured;
}

// Goes through StoreLocal, not SetLocal: the application's own change need not wake the
// application.
void CFailoverService::SetLocalState(FailoverState state) {
  if (m_thread != nullptr) m_thread->State().StoreLocal(state);
}

int CFailoverService::FailoverStatus() const {
  return m_thread != nullptr ? m_thread->State().GetFailoverStatus() : 0;
}

bool CFailoverService::IsResetRequested() const { return m_thread != nullptr && m_thread->State().IsResetRequested(); }

void CFailoverService::ClearResetRequest() {
  if (m_thread != nullptr) m_thread->State().ClearResetRequest();
}

bool CFailoverService::IsConfigurationReadRequested() const {
  return m_thread != nullptr && m_thread->State().IsConfigurationReadRequested();
}

void CFailoverService::OnConfigurationRead(bool succeeded) {
  if (m_thread != nullptr) m_thread->State().CompleteConfigurationRead(succeeded);
}

}  // namespace orun
