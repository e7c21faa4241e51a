/*
 * Starts the handshake with the chosen identity and passes link events to both bases.
 */
#include "tools/station/CStationRawHandler.h"

#include "common/net/ClientServerMessages.h"
#include "common/net/MessageSend.h"

namespace orun {

void CStationRawHandler::OnConnected() {
  CConnectionHandler::OnConnected();
  CStationClient::OnConnected();
  // Fields not set below stay zero.
  ApplicationIdentityPayload identity{};
  identity.applicationId = m_applicationId;
  identity.packedVersion = m_packedVersion;
  (void)QueueMessage<MessageId::APPLICATION_COMPATIBILITY_REQUEST>(*GetOutgoingQueue(), 0, identity);
}

void CStationRawHandler::OnDisconnected() {
  CConnectionHandler::OnDisconnected();
  // This call notes the link's end, which releases waiting steps.
  CStationClient::OnDisconnected();
}

}  // namespace orun
