/*
 * Turns the login state into a single login-turn signal for waiting steps, and queues their
 * messages with or without the catalogue check.
 */
#include "tools/station/CStationClient.h"

#include "common/net/MessageSend.h"

namespace orun {

void CStationClient::ProcessState() {
  if (GetProtocolState() != kLoginState) return;
  // Leaving state 9 first makes later calls return at the check above.
  SetProtocolState(kLoggingInState);
  NoteLoginTurn();
}

bool CStationClient::Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) {
  return QueueChecked(GetOwnQueue(), id, parameter, payload, length);
}

bool CStationClient::SendUnchecked(std::uint16_t id, std::uint16_t parameter, const void* payload,
                                   std::uint32_t length) {
  return GetOwnQueue().PushMessage(id, parameter, payload, length);
}

}  // namespace orun
