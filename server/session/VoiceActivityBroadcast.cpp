#include "server/session/VoiceActivityBroadcast.h"

#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

void BroadcastVoiceActivityChanges(const SessionEnvironment& environment) {
  if (environment.tables) environment.tables->LabelVoiceActivityChanged().SetAll(false);
}

}  // namespace orun
