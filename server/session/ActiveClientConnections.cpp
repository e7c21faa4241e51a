/*
 * Counts active panel, Portlink, SIP and RTSP sessions by walking the client indexes. Sessions may
 * change during the walk, so the result is a figure for reports, not an exact snapshot.
 */
#include "server/session/ActiveClientConnections.h"

#include "common/records/ClientTypes.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {

int CountActiveClientConnections(const CClientSessionTable& sessions) {
  int count = 0;
  for (int client = 0; client < kMaxClients; ++client) {
    const CClientSession* session = sessions.Find(client);
    if (session == nullptr || !session->IsActive()) continue;
    const int type = session->ClientType();
    if (IsPanelType(type) || IsPortlinkType(type) || IsSipType(type) || IsRtspType(type)) ++count;
  }
  return count;
}

}  // namespace orun
