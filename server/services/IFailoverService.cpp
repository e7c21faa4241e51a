/*
 * Maps a failover state to fixed text; values outside the enumeration read UNKNOWN, so the result
 * is never null.
 */
#include "server/services/IFailoverService.h"

namespace orun {

const char* FailoverStateName(FailoverState state) {
  switch (state) {
    case FailoverState::Unknown: return "UNKNOWN";
    case FailoverState::Unconfigured: return "UNCONFIGURED";
    case FailoverState::Standby: return "STANDBY";
    case FailoverState::Active: return "ACTIVE";
  }
  return "UNKNOWN";
}

}  // namespace orun
