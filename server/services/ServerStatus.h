#pragma once
// The server-wide figures the status reports show beside the sessions:
// up time, processor load, failover status and the trunk links. The
// process answers them from the application, the processor-load meter, the
// published failover state and the trunk figures
// (server/admin/ProcessServerStatus.h); tests give their own.
//
// Threads: any thread.
#include <cstdint>

#include "server/services/TrunkingStatus.h"

namespace orun {

struct ProcessorLoad {
  int systemPercent = 0;
  int processPercent = 0;
};

class IServerStatus {
 public:
  virtual ~IServerStatus() = default;
  // Seconds since the server's start time (0 before the application starts).
  virtual std::int64_t UpTimeSeconds() const = 0;
  virtual ProcessorLoad Load() const = 0;
  // 1-5 as CFailoverState::GetFailoverStatus; 0 while no failover state is published.
  virtual int FailoverStatus() const = 0;
  virtual const ITrunkingStatus& Trunking() const = 0;
};

}  // namespace orun
