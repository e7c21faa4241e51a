/*
 * Hands every caller the same constant CNoTrunkingStatus, made at the first call.
 */
#include "server/app/TrunkingStatus.h"

namespace orun {

const ITrunkingStatus& ProcessTrunkingStatus() {
  static const CNoTrunkingStatus standIn;
  return standIn;
}

}  // namespace orun
