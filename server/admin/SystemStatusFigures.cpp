#include "server/admin/SystemStatusFigures.h"

#include "server/session/ActiveClientConnections.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

bool IsPlaying(const CPacketRingBuffer* ring) { return ring != nullptr && !ring->IsOutputStopped(); }

}  // namespace

SystemStatusFigures ReadSystemStatusFigures(const SessionEnvironment& environment, const IServerStatus& server) {
  SystemStatusFigures figures;
  figures.upTimeSeconds = server.UpTimeSeconds();
  figures.load = server.Load();
  figures.failoverStatus = server.FailoverStatus();
  figures.telex = server.Trunking().Telex();
  figures.delec = server.Trunking().Delec();
  if (environment.sessions != nullptr) {
    figures.activeConnections = CountActiveClientConnections(*environment.sessions);
    if (environment.tables != nullptr) {
      ForEachSetBit(environment.tables->OnlineClients(), [&](int client) {
        CClientSession* session = environment.sessions->Find(client);
        if (session == nullptr) return;
        if (IsPlaying(session->Audio().ReceiveRing())) ++figures.activeAudioInputs;
        if (IsPlaying(session->Audio().SendRing())) ++figures.activeAudioOutputs;
      });
    }
  }
  return figures;
}

}  // namespace orun
