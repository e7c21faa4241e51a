/*
 * Runs the primary's loop: connect to the secondary, hand the link to the link loop, evaluate the
 * partner's state after each wake-up, and sleep until a signal or the retry timer. A secondary
 * that is absent, unreachable or lost makes an unconfigured primary ACTIVE.
 */
#include "server/failover/CPrimaryFailoverThread.h"

#include <memory>
#include <new>

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/net/CIpSocket.h"
#include "common/net/IpAddressText.h"
#include "platform/Clock.h"
#include "server/failover/RemoteStateEvaluation.h"
#include "common/link/CLinkLoop.h"
#include "server/link/CServerLink.h"
#include "server/link/LocalClientCount.h"

namespace orun {

CPrimaryFailoverThread::CPrimaryFailoverThread(const FailoverSettings& settings, IServerRegistry* registry)
    : CFailoverThread("Primary Failover", FailoverRole::Primary, settings, registry), m_handler(State()) {}

void CPrimaryFailoverThread::Thread() {
  TracePrint("[Failover]: Primary Failover Thread started");
  State().ResetForPass();
  Publish();
  m_connected = false;
  m_failures = 0;
  // An inactive timer counts as expired, so the first attempt is made at once.
  m_retry.Stop();
  while (!IsStopRequested()) {
    if (!m_connected) {
      if (m_retry.IsExpired()) TryToConnect();
    } else if (m_handler.DisconnectCount() != m_disconnectsBeforeLink) {
      OnLinkLost();
    } else {
      HandOverWhenRequested();
    }
    EvaluateRemoteState(State(), ProcessLocalClientCount());
    if (IsStopRequested()) break;
    if (m_connected) WaitForWork({});
    else WaitForWork({&m_retry});
  }
  // The link ends before the state is withdrawn, because the handler still uses that state and its
  // wake-up while disconnecting.
  if (m_handler.IsConnected()) m_handler.Disconnect();
  Unpublish();
  TracePrint("[Failover]: Primary Failover Thread stopped");
}

void CPrimaryFailoverThread::ActivateWhenUnconfigured() {
  // Only Unconfigured is replaced; a primary in STANDBY stays so when its link fails.
  if (State().Local() == FailoverState::Unconfigured) State().SetLocal(FailoverState::Active);
}

void CPrimaryFailoverThread::TryToConnect() {
  const FailoverSettings settings = State().Settings();
  if (settings.secondaryAddress == 0) {
    m_retry.Start(kNoSecondaryRetryMs);
    ActivateWhenUnconfigured();
    return;
  }
  auto socket = std::make_unique<CIpSocket>();
  if (socket->ConnectTcp(settings.serverAddress, 0, settings.secondaryAddress, settings.failoverPort) != 0) {
    // Only the first failure of a series is logged: the count goes 1, 2, 3 and returns to 0 on a
    // successful connect.
    if (++m_failures == 1) {
      LogActivity("[Failover]: Unable to establish connection with secondary server at %s:%d",
                  Ipv4Text(settings.secondaryAddress).c_str(), settings.failoverPort);
      ActivateWhenUnconfigured();
    }
    m_retry.Start(kFailoverConnectRetryMs);
    return;
  }
  m_failures = 0;
  // Both counts are read before the link starts. If connects stood at 4, the wait below ends at 5;
  // read later, the 5 could already be the baseline and the wait would not end.
  const std::uint32_t connectsBefore = m_handler.ConnectCount();
  m_disconnectsBeforeLink = m_handler.DisconnectCount();
  std::unique_ptr<CLink> link(new (std::nothrow) CServerLink(std::move(socket), m_handler, kFailoverLinkBufferBytes));
  if (!link || !ServeOnLinkLoop(std::move(link))) {
    TracePrint("***ERROR*** [Failover]: Unable to start the failover connection thread");
    m_retry.Start(kFailoverConnectRetryMs);
    return;
  }
  // The link attaches the handler first thing: wait for that, so a lost link
  // is never mistaken for one that has not begun.
  while (m_handler.ConnectCount() == connectsBefore) SleepMs(1);
  m_connected = true;
}

void CPrimaryFailoverThread::OnLinkLost() {
  // The link may still be ending: wait until it has let go of the handler,
  // which the next link reuses.
  (void)m_handler.Disconnect();
  m_connected = false;
  m_retry.Start(kFailoverLinkLostRetryMs);
  // Forgets the last report, so the evaluation later in this pass does not act on a state from the
  // ended link.
  State().SetRemote(FailoverState::Unknown, 0);
  ++m_failures;  // the next failed connect belongs to this series and is not logged again
  // Needed here because the raised count makes TryToConnect skip its own activation on the next
  // failure.
  ActivateWhenUnconfigured();
}

}  // namespace orun
