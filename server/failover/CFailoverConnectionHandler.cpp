/*
 * Runs one failover connection from connect to disconnect and stands between the socket and the
 * configuration sync. On connect it routes output through the link queue, starts the failover
 * observer slot and tells the sync; on disconnect it undoes this in reverse. Messages reach the
 * sync only after the partner is accepted and the payload check passes. Statuses go out behind the
 * lineage they refer to, and those coming in update the shared failover state and the sync
 * together.
 */
#include "server/failover/CFailoverConnectionHandler.h"

#include <cstring>

#include "common/log/Trace.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ClientServerMessages.h"
#include "server/config/CConfigurationData.h"
#include "server/failover/FailoverStatus.h"
#include "server/failover/IFailoverSync.h"
#include "server/link/CHandlerFamily.h"
#include "server/link/CServerLink.h"
#include "server/link/LocalClientCount.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);

// Null when the process has no configuration; callers test for that and skip the observer.
CConfigurationChangeTracker* Tracker() {
  CConfigurationData* configuration = ProcessSessionEnvironment().configuration;
  return configuration != nullptr ? &configuration->ChangeTracker() : nullptr;
}

}  // namespace

CFailoverConnectionHandler::CFailoverConnectionHandler(CFailoverState& state) : m_state(state) {}

void CFailoverConnectionHandler::OnConnected() {
  CConnectionHandler::OnConnected();
  SetPartnerAccepted(false);
  // A new connection starts with nothing told, so the first status sends the lineage again even if
  // it has not changed.
  m_lineageSent = false;
  // The handler's own queue is emptied and left disabled, so statuses and configuration records
  // share the link queue and keep their order.
  GetOwnQueue().DisableAndFlush();
  SetOutgoingQueue(&m_linkQueue);
  // Observing begins before the sync is told, so an edit made in between is already marked.
  if (CConfigurationChangeTracker* tracker = Tracker()) tracker->StartObserver(kObserverFailover);
  FailoverSync().OnLinkUp(m_linkQueue, m_state);
}

void CFailoverConnectionHandler::OnDisconnected() {
  // The sync goes first because its paced queue still points at m_linkQueue.
  FailoverSync().OnLinkDown();
  if (CConfigurationChangeTracker* tracker = Tracker()) tracker->StopObserver(kObserverFailover);
  SetPartnerAccepted(false);
  CConnectionHandler::OnDisconnected();
}

void CFailoverConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                           int length) {
  if (!IsPartnerAccepted()) {
    TraceIgnored(id, length);
    return;
  }
  const PayloadCheck check =
      CheckFailoverPayload(id, parameter, payload, static_cast<std::size_t>(length < 0 ? 0 : length));
  if (check == PayloadCheck::UnknownId) {
    TracePrint("[Failover] Message ID %d not recognized (Size of message: %d bytes)", id, length);
    return;
  }
  if (check != PayloadCheck::Ok) {
    TraceError(kTrace, "[%s] [Failover] ***ERROR*** %s (Size: %d) dropped: %s", GetPeerText().c_str(),
               FailoverMessageName(id), length, PayloadCheckText(check));
    return;
  }
  FailoverSync().OnPartnerMessage(GetPeerText(), id, parameter, payload, length);
}

// Tells the sync it may push changes only when the partner is accepted and this side is active.
// The sync is called either way, as it also has to drain its queue.
void CFailoverConnectionHandler::OnIdle() {
  FailoverSync().OnIdle(IsPartnerAccepted() && m_state.Local() == FailoverState::Active);
  if (FailoverHandlerFamily().IsShuttingDown() && !IsCloseRequested()) RequestClose();
}

// Queues a status, preceded by the lineage if the partner has not been told the current one. After
// sending lineage 0, for example, the next status following a change of lineage sends the new
// value first.
void CFailoverConnectionHandler::QueueStatus(FailoverMessageId id, FailoverState local) {
  // The partner learns what configuration this is before the status that ranks it.
  const FailoverLineagePayload lineage = MakeFailoverLineage(false);
  if (!m_lineageSent || lineage.lineage != m_sentLineage) {
    if (GetOutgoingQueue()->PushMessage(Id(FailoverMessageId::FAILOVER_CONFIGURATION_LINEAGE), 0, &lineage,
                                        sizeof lineage)) {
      // Noted only when the push succeeded, so a full queue makes the next status try again.
      m_lineageSent = true;
      m_sentLineage = lineage.lineage;
    }
  }
  const FailoverStatusPayload status = MakeFailoverStatus(local, false);
  if (!GetOutgoingQueue()->PushMessage(Id(id), 0, &status, sizeof status))
    TraceError(kTrace, "[%s] [Failover] ***ERROR*** %s not queued", GetPeerText().c_str(), FailoverMessageName(Id(id)));
}

// Checks and applies a partner status, returning false if it was dropped. The first byte is the
// partner's state and must not exceed Active; it is read only after the payload check has passed.
bool CFailoverConnectionHandler::StoreRemoteStatus(std::uint16_t id, const std::uint8_t* payload, int length) {
  const PayloadCheck check =
      CheckFailoverPayload(id, 0, payload, static_cast<std::size_t>(length < 0 ? 0 : length));
  if (check != PayloadCheck::Ok || payload[0] > static_cast<std::uint8_t>(FailoverState::Active)) {
    TraceError(kTrace, "[%s] [Failover] ***ERROR*** %s (Size: %d) dropped: %s", GetPeerText().c_str(),
               FailoverMessageName(id), length,
               check != PayloadCheck::Ok ? PayloadCheckText(check) : "no failover state");
    return false;
  }
  FailoverStatusPayload status;
  std::memcpy(&status, payload, sizeof status);
  if ((status.flags & kStatusCarriesConfiguration) != 0)
    m_state.SetRemoteConfiguration({status.configurationChangeMs, status.configurationClients});
  FailoverSync().OnPartnerStatus(status);
  // The remote state is recorded last, when the partner's rank is stored and the sync has already
  // acted on the same status.
  m_state.SetRemote(static_cast<FailoverState>(status.localState), status.localClientCount);
  return true;
}

void CFailoverConnectionHandler::TraceIgnored(std::uint16_t id, int length) const {
  TraceWarning(kTrace, "[%s] [Failover] %s (Size: %d) before the partner was accepted ... ignored",
               GetPeerText().c_str(), FailoverMessageName(id), length);
}

// The caller picks the message id, so one payload serves whichever identity message is due; a
// failed push is only traced.
void CFailoverConnectionHandler::QueueIdentity(std::uint16_t id) {
  ApplicationIdentityPayload identity{kApplicationIdCrossbar, CServerLink::OwnPackedVersion()};
  if (!GetOutgoingQueue()->PushMessage(id, 0, &identity, sizeof identity))
    TraceError(kTrace, "[%s] [Failover] ***ERROR*** %s not queued", GetPeerText().c_str(), FailoverMessageName(id));
}

}  // namespace orun
