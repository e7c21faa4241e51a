/*
 * Routes talk and listen requests to the channel handler of a panel client. SetTalkListen turns a
 * label into a layer and a key, the activate and deactivate methods pass them to Press, and Press
 * calls the handler through the channel table. ReleaseListen takes the same route without going
 * through Press.
 */
#include "server/links/CDelecLink.h"

#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "server/config/CConfigurationData.h"
#include "server/links/CDelecChannelTable.h"
#include "server/links/CDelecConnectionHandler.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

std::uint32_t Code(int client) { return TraceCode(kTraceDelecTrunking, static_cast<std::uint32_t>(client)); }

}  // namespace

void CDelecLink::SetTalkListen(int client, TalkListenAction action, int labelId) {
  const CConfigurationData* configuration =
      (m_environment ? *m_environment : ProcessSessionEnvironment()).configuration;
  LabelIdentity identity;
  // The range check must come before the split below: a number of -1 would otherwise become layer
  // 0, key -1.
  if (!configuration || !configuration->GetLabelIdentity(labelId, identity) || identity.category != kSystemDelec ||
      identity.number < 0 || identity.number >= kDelecKeys) {
    TraceWarning(Code(client), "***WARNING*** Delec talk/listen request dropped (Client: %d, Action: %d, Label ID: %d)",
                 client, static_cast<int>(action), labelId);
    return;
  }
  // Key numbers run on through the layers: with 50 keys per layer, number 120 is layer 2, key 20.
  const int layer = identity.number / kDelecKeysPerLayer;
  const int key = identity.number % kDelecKeysPerLayer;
  switch (action) {
    case kTalkOn: ActivateTalk(client, layer, key); break;
    case kTalkOff: DeactivateTalk(client, layer, key); break;
    case kListenOn: ActivateListen(client, layer, key); break;
    case kListenOff: DeactivateListen(client, layer, key); break;
  }
}

void CDelecLink::Press(int client, int layer, int key, bool talk, bool on) {
  // Indexed by talk, then by on: kWhat[1][0] is the text for ending a talk.
  static constexpr const char* kWhat[2][2] = {{"Deactivating Listen", "Activating Listen"},
                                              {"Deactivating Talk", "Activating Talk"}};
  (void)m_table.WithHandler(client, [&](CDelecConnectionHandler& handler) {
    handler.KeyPress(layer, key, talk ? kDelecKeyTalk : kDelecKeyListen, on, kWhat[talk][on]);
  });
}

void CDelecLink::ActivateTalk(int client, int layer, int key) { Press(client, layer, key, true, true); }
void CDelecLink::DeactivateTalk(int client, int layer, int key) { Press(client, layer, key, true, false); }
void CDelecLink::ActivateListen(int client, int layer, int key) { Press(client, layer, key, false, true); }
void CDelecLink::DeactivateListen(int client, int layer, int key) { Press(client, layer, key, false, false); }

void CDelecLink::ReleaseListen(int client, int layer, int key) {
  (void)m_table.WithHandler(client, [&](CDelecConnectionHandler& handler) { handler.ReleaseListen(layer, key); });
}

IDelecLink& ProcessDelecLink() {
  // Built at the first call; the null environment puts off the lookup of the process's until a
  // request needs it.
  static CDelecLink link(CDelecChannelTable::Process(), nullptr);
  return link;
}

}  // namespace orun
