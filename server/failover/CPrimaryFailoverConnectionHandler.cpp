/*
 * Runs the primary's side of the link: it sends its identity, judges the secondary's compatibility
 * request and then asks for the secondary's status at a fixed interval. OnConnected rewinds the
 * protocol state, so one handler can serve link after link. Acceptance in JudgeSecondary opens the
 * way to status answers and full transfers, while the connect and disconnect counts tell the
 * failover thread what became of the link.
 */
#include "server/failover/CPrimaryFailoverConnectionHandler.h"

#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/net/ApplicationIds.h"
#include "common/net/MessageCatalogue.h"
#include "server/services/ApplicationTable.h"
#include "server/services/ApplicationUpdateService.h"
#include "server/failover/IFailoverSync.h"

namespace orun {

namespace {

enum PrimaryHandlerState : int {
  kConnected = 0,
  kIdentificationSent = 1,
  kSecondaryNeedsUpdate = 2,
  kSecondaryCompatible = 3,
  kSecondaryIncompatible = 4,
};

}  // namespace

void CPrimaryFailoverConnectionHandler::OnConnected() {
  CFailoverConnectionHandler::OnConnected();
  LogActivity("[Failover]: Connection established with Secondary Server @ IP Address: %s", GetPeerText().c_str());
  // A stopped timer counts as expired, so the first status request goes out as soon as the
  // secondary is found compatible, not one interval later.
  m_statusTimer.Stop();
  SetProtocolState(kConnected);
  m_connects.fetch_add(1, std::memory_order_acq_rel);
  State().Wake();
}

void CPrimaryFailoverConnectionHandler::OnDisconnected() {
  LogActivity("[Failover]: Connection lost with Secondary Server");
  // Before the base operation: once it has marked the handler disconnected,
  // a stopping failover thread may go on and delete the state.
  m_disconnects.fetch_add(1, std::memory_order_acq_rel);
  State().Wake();
  CFailoverConnectionHandler::OnDisconnected();
}

void CPrimaryFailoverConnectionHandler::ProcessState() {
  switch (GetProtocolState()) {
    case kConnected:
      QueueIdentity(Id(MessageId::APPLICATION_ID));
      SetProtocolState(kIdentificationSent);
      break;
    case kSecondaryCompatible:
      if (m_statusTimer.IsExpired()) {
        QueueStatus(FailoverMessageId::FAILOVER_STATUS_REQUEST, State().Local());
        m_statusTimer.Start(kFailoverStatusIntervalMs);
      }
      break;
    default: break;
  }
}

// Returns -1 when no status request is scheduled. With a period of 1000 ms and 300 elapsed it
// returns 700, and 0 once the request is overdue.
int CPrimaryFailoverConnectionHandler::TimedWorkDueWithinMs() const {
  if (GetProtocolState() != kSecondaryCompatible || !m_statusTimer.IsActive()) return -1;
  const std::uint64_t elapsed = m_statusTimer.GetElapsed();
  return elapsed >= m_statusTimer.GetPeriod() ? 0 : static_cast<int>(m_statusTimer.GetPeriod() - elapsed);
}

void CPrimaryFailoverConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t parameter,
                                                  const std::uint8_t* payload, int length) {
  switch (id) {
    case Id(MessageId::APPLICATION_ID):
    case Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE): return;  // nothing for the primary to do
    case Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST):
      // A request is judged only after this side has identified itself, and only once per link,
      // because judging leaves that state.
      if (GetProtocolState() == kIdentificationSent) JudgeSecondary(payload, length);
      else TraceIgnored(id, length);
      return;
    case Id(FailoverMessageId::FAILOVER_STATUS_RESPONSE):
      if (IsPartnerAccepted()) StoreRemoteStatus(id, payload, length);
      else TraceIgnored(id, length);
      return;
    default: CFailoverConnectionHandler::OnMessage(id, parameter, payload, length); return;
  }
}

void CPrimaryFailoverConnectionHandler::JudgeSecondary(const std::uint8_t* payload, int length) {
  // The check comes before the reads at offsets 0 and 4, which test no length themselves; a
  // negative length is checked as 0.
  if (CheckMessagePayload(Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST), 0, payload,
                          static_cast<std::size_t>(length < 0 ? 0 : length)) != PayloadCheck::Ok) {
    TraceIgnored(Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST), length);
    return;
  }
  const std::uint32_t applicationId = GetLe32(payload);
  const std::uint32_t version = GetLe32(payload + 4);
  const bool server = IsServerApplicationId(applicationId);
  // The update test comes first, so a secondary with an update waiting ends in state 2 even if its
  // version is compatible, and is not accepted here.
  if (server && ApplicationUpdateService().IsUpdateAvailable(applicationId, version)) {
    SetProtocolState(kSecondaryNeedsUpdate);
  } else if (server && IsApplicationVersionCompatible(applicationId, version)) {
    SetProtocolState(kSecondaryCompatible);
    SetPartnerAccepted(true);
  } else {
    CSoftwareVersion text;
    text.SetPacked(version);
    LogActivity("[Failover]: Secondary Server is not compatible ... Version %s", text.Format().c_str());
    RequestClose();
    SetProtocolState(kSecondaryIncompatible);
  }
}

void CPrimaryFailoverConnectionHandler::OnIdle() {
  // The order matters: taking the request clears it, so it is left pending until a partner has
  // been accepted.
  if (IsPartnerAccepted() && State().TakeFullTransfer()) FailoverSync().SendFullConfiguration();
  CFailoverConnectionHandler::OnIdle();
}

}  // namespace orun
