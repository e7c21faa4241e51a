/*
 * Hands requests for the Trunk Master to the link handler that WithActiveTelexHandler picks,
 * passing the arguments on in the order they came. The methods discard its result, so a caller is
 * not told when a request was dropped for want of an active link and must not take the return as
 * proof of sending. The lambdas capture the arguments by reference, so they have to run before the
 * method returns.
 */
#include "server/links/CTelexRequestSender.h"

#include <cstdint>

#include "server/links/TelexLinkSet.h"

namespace orun {

void CTelexRequestSender::SendTrunkAllocationRequest(int trunkNumber, int localType, int localIndex, int matrix,
                                                     int remoteType, int remoteIndex, bool talk, bool listen) {
  (void)WithActiveTelexHandler([&](CTelexConnectionHandler& link) {
    link.SendTrunkAllocationRequest(trunkNumber, localType, localIndex, matrix, remoteType, remoteIndex, talk, listen);
  });
}

void CTelexRequestSender::SendTrunkDeallocationRequest(int trunkNumber, int localType, int localIndex, int matrix,
                                                       int remoteType, int remoteIndex) {
  (void)WithActiveTelexHandler([&](CTelexConnectionHandler& link) {
    link.SendTrunkDeallocationRequest(trunkNumber, localType, localIndex, matrix, remoteType, remoteIndex);
  });
}

void CTelexRequestSender::SendFunctionActive(int type, int index, bool active) {
  (void)WithActiveTelexHandler([&](CTelexConnectionHandler& link) { link.SendFunctionActive(type, index, active); });
}

// The type is narrowed to one byte for the link's message, so it has to lie in 0 to 255; 256 would
// go out as 0.
void CTelexRequestSender::SendLocalAlphas(int type, int first, int count) {
  (void)WithActiveTelexHandler(
      [&](CTelexConnectionHandler& link) { link.SendLocalAlphas(static_cast<std::uint8_t>(type), first, count); });
}

void CTelexRequestSender::SendDialRequest(int localIndex, int matrix, int remoteType, int remoteIndex,
                                          int trunkNumber, const char* digits) {
  (void)WithActiveTelexHandler([&](CTelexConnectionHandler& link) {
    link.SendDialRequestToRemoteMatrices(localIndex, matrix, remoteType, remoteIndex, trunkNumber, digits);
  });
}

}  // namespace orun
