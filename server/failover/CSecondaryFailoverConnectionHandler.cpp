/*
 * Serves the secondary's side of a failover link. The factory admits a handler only while a
 * secondary's state is published and no other handler lives, and the handler's destructor gives
 * back the family place taken for it. Messages arrive in OnMessage, where the primary must pass
 * the compatibility check before its status requests are stored and answered. OnConnected and
 * OnDisconnected move the shared state's link-up flag, which the failover thread reads on its
 * passes.
 */
#include "server/failover/CSecondaryFailoverConnectionHandler.h"

#include <cstring>
#include <new>

#include "common/base/CSoftwareVersion.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "server/failover/IFailoverSync.h"
#include "server/link/CHandlerFamily.h"

namespace orun {

namespace {

constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
// The oldest primary the secondary accepts: 3.0.0-368.
constexpr std::uint16_t kOldestPrimary[] = {3, 0, 0, 368};

}  // namespace

CConnectionHandler* MakeFailoverHandler(HandlerKind kind) {
  return kind == HandlerKind::Failover ? CreateFailoverConnectionHandler() : nullptr;
}

CConnectionHandler* CreateFailoverConnectionHandler() {
  CHandlerFamily& family = FailoverHandlerFamily();
  if (!family.Enter()) return nullptr;
  // Entered before the state is read: a stopping secondary unpublishes its
  // state before it shuts the family down, so a handler either sees no
  // state or is waited for.
  CFailoverState* state = PublishedFailoverState();
  // The count already includes this call's own entry: 1 means no other handler lives, 2 means
  // another link still holds its place.
  const char* refusal = nullptr;
  if (state == nullptr || state->IsPrimary()) refusal = "no secondary failover thread runs";
  else if (family.LiveCount() > 1) refusal = "a failover link is already up";
  if (refusal != nullptr) {
    family.Leave();
    TraceError(kTrace, "***ERROR*** Failover connection refused: %s", refusal);
    return nullptr;
  }
  // A null result instead of an exception lets the entry be given back here; once a handler
  // exists, only its destructor leaves the family.
  auto* handler = new (std::nothrow) CSecondaryFailoverConnectionHandler(*state);
  if (handler == nullptr) {
    family.Leave();
    TraceError(kTrace, "***ERROR*** Unable to allocate a Failover Connection handler");
  }
  return handler;
}

CSecondaryFailoverConnectionHandler::~CSecondaryFailoverConnectionHandler() { FailoverHandlerFamily().Leave(); }

void CSecondaryFailoverConnectionHandler::OnConnected() {
  CFailoverConnectionHandler::OnConnected();
  LogActivity("[Failover]: Connection established with Primary Server @ IP Address: %s", GetPeerText().c_str());
  State().SetLinkUp(true);
}

void CSecondaryFailoverConnectionHandler::OnDisconnected() {
  // Cleared before the base class hears of the loss and set after it hears of the connection, so
  // the flag is up only between the two base calls.
  State().SetLinkUp(false);
  LogActivity("[Failover]: Connection lost with Primary Server");
  CFailoverConnectionHandler::OnDisconnected();
}

void CSecondaryFailoverConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t parameter,
                                                    const std::uint8_t* payload, int length) {
  switch (id) {
    case Id(MessageId::APPLICATION_ID):
      TracePrint("[Failover]: Received APPLICATION_ID");
      if (!IsPartnerAccepted()) QueueIdentity(Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST));
      return;
    case Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST): return;  // answered by the connection thread
    case Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE):
      // A further answer after acceptance is dropped, so it can neither undo the acceptance nor
      // close the link.
      if (!IsPartnerAccepted()) JudgePrimary(payload, length);
      return;
    case Id(FailoverMessageId::FAILOVER_STATUS_REQUEST): {
      if (!IsPartnerAccepted()) {
        TraceIgnored(id, length);
        return;
      }
      // The answer carries the state before this report is evaluated, so the
      // primary sees what this side was when it asked.
      const FailoverState local = State().Local();
      if (StoreRemoteStatus(id, payload, length)) QueueStatus(FailoverMessageId::FAILOVER_STATUS_RESPONSE, local);
      return;
    }
    default: CFailoverConnectionHandler::OnMessage(id, parameter, payload, length); return;
  }
}

// Needs a full-size answer, a version of at least 3.0.0-368, and either updateAvailable equal to 1
// or a non-zero compatible. So 3.0.0-367 with compatible 1 is refused, while 3.0.0-368 with
// compatible 0 and updateAvailable 1 is accepted.
void CSecondaryFailoverConnectionHandler::JudgePrimary(const std::uint8_t* payload, int length) {
  // Zeroed, so that after a short or null payload the trace and the version below work on zeros.
  CompatibilityResponsePayload answer{};
  const bool fullAnswer = length == static_cast<int>(sizeof answer) && payload != nullptr;
  if (fullAnswer) std::memcpy(&answer, payload, sizeof answer);
  TracePrint("[Failover]: Received APPLICATION_COMPATIBILITY_RESPONSE (Compatible: %d, Update Available: %d)",
             answer.compatible, answer.updateAvailable);
  CSoftwareVersion version;
  version.SetPacked(answer.packedVersion);
  // A short (pre-2.3) answer names no version: such a primary is too old anyway.
  const bool recentEnough =
      fullAnswer && version.IsAtLeast(kOldestPrimary[0], kOldestPrimary[1], kOldestPrimary[2], kOldestPrimary[3]);
  if (recentEnough && (answer.updateAvailable == 1 || answer.compatible != 0)) {
    SetPartnerAccepted(true);
    return;
  }
  LogActivity("[Failover]: Primary Server is not compatible ... Version %s", version.Format().c_str());
  RequestClose();
}

void CSecondaryFailoverConnectionHandler::OnIdle() {
  // Acceptance is tested first: a transfer asked for earlier is not taken while the primary has
  // yet to pass the check.
  if (IsPartnerAccepted() && State().TakeFullTransfer()) {
    FailoverSync().SendFullConfiguration();
    LogActivity("[Failover]: Sending Configuration to Primary Server");
  }
  CFailoverConnectionHandler::OnIdle();
}

}  // namespace orun
