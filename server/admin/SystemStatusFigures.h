#pragma once
// The figures of the system status, read once for both reports that show
// them: the administration console's status answer and the web interface's
// status resource.
//
// Threads: any thread; the sets and sessions are read in place, so the
// figures may mix moments.
#include <cstdint>

#include "server/services/ServerStatus.h"

namespace orun {

struct SessionEnvironment;

struct SystemStatusFigures {
  std::int64_t upTimeSeconds = 0;
  int activeConnections = 0;
  int activeAudioInputs = 0;   // online clients whose receive ring plays
  int activeAudioOutputs = 0;  // online clients whose send ring plays
  ProcessorLoad load;
  int failoverStatus = 0;      // 0: no failover state published
  TrunkingFigures telex;
  TrunkingFigures delec;
};

SystemStatusFigures ReadSystemStatusFigures(const SessionEnvironment& environment, const IServerStatus& server);

}  // namespace orun
