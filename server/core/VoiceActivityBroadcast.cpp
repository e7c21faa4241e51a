/*
 * Clears the marks for changed label voice activity; without session tables it does nothing.
 */
#include "server/core/VoiceActivityBroadcast.h"

#include "server/core/CSessionTables.h"
#include "server/core/SessionEnvironment.h"

namespace orun {

void BroadcastVoiceActivityChanges(const SessionEnvironment& environment) {
  if (environment.tables) environment.tables->LabelVoiceActivityChanged().SetAll(false);
}

}  // namespace orun
