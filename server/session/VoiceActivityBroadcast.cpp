/*
 * Turns the voice-activity sets of the session tables into one message per label and panel. Both
 * entry points share one filter, a panel client whose options ask for the indication, and one
 * payload builder. The broadcast uses up the changed set, while the states sent to a single panel
 * come from the active set and leave the marks alone.
 */
#include "server/session/VoiceActivityBroadcast.h"

#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientOptionsRecord.h"
#include "server/config/CConfigurationData.h"
#include "server/session/BitSetWalk.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

bool ShowsVoiceActivity(const SessionEnvironment& environment, int client) {
  const CConfigurationData* configuration = environment.configuration;
  if (!configuration || !configuration->IsPanelClient(client)) return false;
  const tagPanelClientOptions* options = configuration->ClientOptions().Panel(client);
  return options && (options->flags2 & kShowVoiceActivityIndication) != 0;
}

void SendLabelState(CClientSession& session, int labelBit, bool active) {
  LabelVoiceActivityPayload payload{};
  // Bit 0 of the sets stands for label kFirstLabelId, so the offset is added back for the wire.
  payload.labelId = static_cast<std::uint16_t>(labelBit + kFirstLabelId);
  payload.state = active ? 1 : 0;
  (void)session.SendToClient<MessageId::LABEL_VOICE_ACTIVITY_INDICATION>(0, payload);
}

}  // namespace

void BroadcastVoiceActivityChanges(const SessionEnvironment& environment) {
  if (!environment.tables) return;
  CSessionTables& tables = *environment.tables;
  CBitSet& changed = tables.LabelVoiceActivityChanged();
  if (!HasAnySetBit(changed)) return;
  // The panels first, so each changed label costs one pass over them.
  std::array<CClientSession*, kMaxClients> panels{};
  std::size_t count = 0;
  // Without a session table count stays 0, yet the walk below still clears the marks.
  if (environment.sessions) {
    for (int client = 0; client < kMaxClients; ++client) {
      if (!tables.IsOnline(client) || !ShowsVoiceActivity(environment, client)) continue;
      if (CClientSession* session = environment.sessions->Find(client)) panels[count++] = session;
    }
  }
  ForEachSetBit(changed, [&](int labelBit) {
    // Clear the mark before reading the state: a change after this point
    // marks the label again and is sent in the next pass.
    changed.ClearBit(static_cast<std::uint16_t>(labelBit));
    const bool active = tables.LabelVoiceActivity().TestBit(static_cast<std::uint16_t>(labelBit));
    for (std::size_t i = 0; i < count; ++i) SendLabelState(*panels[i], labelBit, active);
  });
}

// Checks the panel's option but not whether it is online; that is left to the caller.
void SendVoiceActivityStates(CClientSession& session) {
  const SessionEnvironment& environment = session.Environment();
  if (!environment.tables || !ShowsVoiceActivity(environment, session.ClientIndex())) return;
  // Quiet labels are not mentioned: state 1 is all that goes out here.
  ForEachSetBit(environment.tables->LabelVoiceActivity(), [&](int labelBit) { SendLabelState(session, labelBit, true); });
}

}  // namespace orun
