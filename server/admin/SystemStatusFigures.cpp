/*
 * Gathers the system status in one pass: server-wide figures from the given status source,
 * connection and audio counts from the session environment. Parts of the environment may be
 * absent; the counts that need them then stay 0.
 */
#include "server/admin/SystemStatusFigures.h"

#include "server/channel/CMixerClients.h"
#include "server/session/ActiveClientConnections.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

// A null ring counts as not playing, so an online client without rings adds to neither count.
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
      // The rings from the mixer's table, which a label's deletion empties
      // before it frees them.
      const CMixerClients& rings = environment.sessions->MixerClients();
      // Stays in scope for the whole walk, so each ring pointer is both fetched and used within
      // the reading.
      const CMixerClients::CReading reading(rings);
      ForEachSetBit(environment.tables->OnlineClients(), [&](int client) {
        // The two directions count separately: a client with both rings playing adds one to each.
        if (IsPlaying(rings.ReceiveRing(client))) ++figures.activeAudioInputs;
        if (IsPlaying(rings.SendRing(client))) ++figures.activeAudioOutputs;
      });
    }
  }
  return figures;
}

}  // namespace orun
