/*
 * Runs the secondary as a loop that moves between an unlinked and a linked phase. m_connected is
 * this thread's own view of the link, which the connection handlers raise and drop in the shared
 * CFailoverState. A pass does its phase's work, evaluates the remote state and then waits for work
 * or for a timer that can still fire. The state is published before the listener starts and
 * withdrawn before the listener and the handlers are stopped.
 */
#include "server/failover/CSecondaryFailoverThread.h"

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "platform/Ipv4Text.h"
#include "server/failover/CSecondaryFailoverConnectionHandler.h"
#include "server/failover/RemoteStateEvaluation.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CListeningThread.h"
#include "server/link/LocalClientCount.h"

namespace orun {

namespace {
constexpr std::uint8_t kStoredActive = static_cast<std::uint8_t>(FailoverState::Active);
constexpr int kListenWaitMs = 2000;
// Takes the place of a timer in WaitForWork's list when that timer must not end the wait.
const CTimeout kNever;  // inactive
}  // namespace

CSecondaryFailoverThread::CSecondaryFailoverThread(const FailoverSettings& settings, IServerRegistry* registry)
    : CFailoverThread("Secondary Failover", FailoverRole::Secondary, settings, registry), m_registry(registry) {}

CSecondaryFailoverThread::~CSecondaryFailoverThread() = default;

std::uint16_t CSecondaryFailoverThread::ListeningPort() const {
  // Reads the atomic pointer, not m_listener, which belongs to the failover thread; the acquire
  // pairs with the release in StartListener.
  const CListeningThread* listener = m_publishedListener.load(std::memory_order_acquire);
  return listener != nullptr ? listener->GetListeningPort() : 0;
}

void CSecondaryFailoverThread::Thread() {
  TracePrint("[Failover]: Secondary Failover Thread started");
  const bool wasActive = m_registry != nullptr && m_registry->FailoverLocalServerState() == kStoredActive;
  // The stand-alone timer is armed only here. Without a registry, or with any other stored state,
  // it stays stopped and WhileUnlinked never asks for a configuration read.
  if (wasActive) m_standAlone.Start(kStandAloneDelayMs);
  else m_standAlone.Stop();
  m_activation.Stop();
  State().FailbackTimer().Stop();
  State().ResetForPass();
  // From here CreateFailoverConnectionHandler can find the state, so it is reset first, and the
  // listener that brings in handlers starts afterwards.
  Publish();
  StartListener();
  m_connected = false;
  m_seenLinkUps = State().LinkUpCount();
  while (!IsStopRequested()) {
    if (!m_connected) WhileUnlinked();
    // Not an else: a link found by WhileUnlinked is served in the same pass. If it has already
    // gone again, WhileLinked goes straight to OnLinkLost and the activation delay starts now.
    if (m_connected) WhileLinked();
    EvaluateRemoteState(State(), ProcessLocalClientCount());
    if (IsStopRequested()) break;
    // Only timers that can still fire count: a stand-alone timer waits for
    // the application thread's read, a failback timer for the link.
    const bool readPending = State().IsConfigurationReadRequested();
    const bool failbackDue = m_connected && State().Local() == FailoverState::Active;
    WaitForWork({&m_activation, readPending ? &kNever : &m_standAlone, failbackDue ? &State().FailbackTimer() : &kNever});
  }
  // Unpublished before the family shuts down: a handler made meanwhile
  // either finds no state or is waited for.
  Unpublish();
  // The listener goes first, so it brings in no new links while the existing handlers are shut
  // down.
  StopListener();
  ShutdownFailoverConnectionHandlers();
  TracePrint("[Failover]: Secondary Failover Thread stopped");
}

void CSecondaryFailoverThread::StartListener() {
  const FailoverSettings settings = State().Settings();
  if (settings.primaryAddress == 0)
    LogActivity("[Failover]: No primary server configured (IP_ADDRESS_FOR_PRIMARY_SERVER): every failover connection "
                "is refused");
  m_listener.reset(CListeningThread::CreateFailoverListener(settings.serverAddress, settings.primaryAddress,
                                                               MakeFailoverHandler));
  // A failed start does not end the thread: its loop runs on without a listener, ListeningPort
  // gives 0 and StopListener only traces.
  if (m_listener == nullptr || !m_listener->Start()) {
    TracePrint("***ERROR*** [Failover]: Unable to start the failover listening thread");
    m_listener.reset();
    return;
  }
  m_listener->WaitUntilListening(kListenWaitMs);
  m_publishedListener.store(m_listener.get(), std::memory_order_release);
}

void CSecondaryFailoverThread::StopListener() {
  m_publishedListener.store(nullptr, std::memory_order_release);
  if (m_listener == nullptr) {
    TracePrint("[Failover]: WARNING: Listening thread already stopped");
    return;
  }
  m_listener->Stop();
  m_listener.reset();
  TracePrint("[Failover]: Listening thread stopped");
}

void CSecondaryFailoverThread::WhileUnlinked() {
  // A link that came and went since the last pass counts as having been up,
  // so its loss starts the activation delay again.
  const std::uint32_t linkUps = State().LinkUpCount();
  if (State().IsLinkUp() || linkUps != m_seenLinkUps) {
    m_seenLinkUps = linkUps;
    m_connected = true;
    m_standAlone.Stop();
    return;
  }
  // The primary stayed away for the whole delay. Its last reported state was kept until now;
  // Unknown replaces it and is evaluated at once. Stopping the timer makes this happen once per
  // lost link.
  if (m_activation.IsActive() && m_activation.IsExpired()) {
    TracePrint("[Failover]: CSecondaryFailoverThread: FAILOVER_CONNECTION_ESTABLISHED: Failover activating");
    State().SetRemote(FailoverState::Unknown, 0);
    EvaluateRemoteState(State(), ProcessLocalClientCount());
    m_activation.Stop();
  }
  switch (State().TakeConfigurationReadResult()) {
    case CFailoverState::ConfigurationRead::Succeeded: ActivateAlone(); [[fallthrough]];
    case CFailoverState::ConfigurationRead::Failed: m_standAlone.Stop(); return;
    default: break;
  }
  // The timer stays expired until the result of the read arrives, so the pending check keeps later
  // passes from asking again.
  if (m_standAlone.IsActive() && m_standAlone.IsExpired() && !State().IsConfigurationReadRequested())
    State().RequestConfigurationRead();
}

void CSecondaryFailoverThread::ActivateAlone() {
  State().SetLocal(FailoverState::Active);
  LogActivity("[Failover]: Local Server Activating / No Remote Server");
}

void CSecondaryFailoverThread::WhileLinked() {
  if (!State().IsLinkUp()) {
    OnLinkLost();
    return;
  }
  m_activation.Stop();
  if (State().TakeFailbackRestart() && State().Local() == FailoverState::Active) State().StartFailbackTimer();
  CTimeout& failback = State().FailbackTimer();
  if (State().Local() == FailoverState::Active && failback.IsActive() && failback.IsExpired()) {
    LogActivity("[Failover]: Initiating Automatic Failback");
    State().RequestHandOver();
    // Stopped, so that one expiry asks for one hand-over and not for another on each later pass.
    failback.Stop();
  }
  HandOverWhenRequested();
}

// An ACTIVE secondary serves already and a delay of 0 grants no grace, so in both cases the
// primary becomes Unknown at once, and the evaluation later in the same pass sees it. Otherwise
// its last reported state stands while m_activation runs; a delay of 15 starts it with 15,000 ms.
void CSecondaryFailoverThread::OnLinkLost() {
  m_connected = false;
  State().FailbackTimer().Stop();
  if (State().Local() == FailoverState::Active) {
    State().SetRemote(FailoverState::Unknown, 0);
    return;
  }
  const std::uint16_t delaySeconds = State().Settings().activationDelaySeconds;
  if (delaySeconds == 0) {
    State().SetRemote(FailoverState::Unknown, 0);
    return;
  }
  TracePrint("[Failover]: CSecondaryFailoverThread: FAILOVER_CONNECTION_ESTABLISHED: Started Activate Delay Time of %d",
             delaySeconds);
  m_activation.Start(static_cast<std::uint32_t>(delaySeconds) * 1000);
}

}  // namespace orun
