#pragma once
// The login half of the client connection handler: a CLIENT_LOGIN_REQUEST is
// validated (CLoginValidator), the connection is bound to the client's
// session, the client's configuration is queued in its fixed order on the
// session's queue, and other clients get back their talks and listens to
// this client; the logout undoes the binding under both control mutexes.
//
// Initial configuration, in this order (a panel is a client type 10-49):
//   CLIENT_LOGIN_ACCEPTED, [CLIENT_DEBUG_FILTER], CLIENT_AUDIO_SETTINGS,
//   CONFIGURATION_DATA_CLIENT_OPTIONS, CONFIGURATION_DATA_SYSTEM_OPTIONS,
//   panels: user-interface settings, label records, selector assignments,
//     [volume gains], online clients, connected systems, [disable states],
//     [talk restore], [listen restore], [system list]
//   CLIENT_LOGIN_COMPLETE
// It goes through the paced front, so a large panel receives all of it.
//
// Threads: the client's connection thread.
#include <cstdint>

#include "common/link/CConnectionHandler.h"
#include "server/link/CClientRecordQueue.h"
#include "server/link/CHeldRefusal.h"
#include "server/link/CLoginValidator.h"
#include "server/link/ClientHandlerContext.h"

namespace orun {

// Held: a wrong password, whose refusal is answered when the throttle's
// delay has passed (SendDueRefusal).
enum class LoginResult : std::uint8_t { Ignored, Rejected, Held, Accepted };

class CClientLogin {
 public:
  CClientLogin(ClientHandlerContext& context, CConnectionHandler& link)
      : m_context(context), m_link(link), m_records(context) {}

  LoginResult ProcessLoginRequest(const std::uint8_t* payload, int length);
  // Only while logged in; afterwards the context is unbound again.
  void Logout();

  // The refusal of a wrong password waits for the throttle's delay; the
  // handler asks for a pass then (RefusalDueWithinMs as its timed work).
  CHeldRefusal& HeldRefusal() { return m_heldRefusal; }
  const CHeldRefusal& HeldRefusal() const { return m_heldRefusal; }
  // Queues the held refusal once its delay has passed; true when it did.
  bool SendDueRefusal();

 private:
  void QueueRejection(std::uint8_t reason);
  void TakeIdentityFromRequest(const LoginRequestPayload& request);
  void Accept(const LoginVerdict& verdict, std::uint8_t requestKind);
  void CorrectPanelType(std::uint8_t requestKind);
  void ApplyOldIosSelectorFlags();
  void QueueInitialConfiguration();
  void QueueLoginAccepted();
  void QueueDebugFilter();
  void QueuePanelState();
  void QueueRestore(bool talk);
  void RestoreOthers();
  void RebuildAtLogoutSets();

  ClientHandlerContext& m_context;
  CConnectionHandler& m_link;
  CClientRecordQueue m_records;
  CHeldRefusal m_heldRefusal;
};

}  // namespace orun
