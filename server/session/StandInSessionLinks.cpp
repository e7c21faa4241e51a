/*
 * Hands out one shared link object, constructed on the first call.
 */
#include "server/session/StandInSessionLinks.h"

namespace orun {

CStandInSessionLinks& StandInSessionLinks() {
  static CStandInSessionLinks links;
  return links;
}

}  // namespace orun
