/*
 * Formats the program's own version as text, building the version object anew at each call.
 */
#include "server/app/CoreStandIns.h"

#include <cstdio>

#include "common/base/CSoftwareVersion.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {


std::string CrossbarVersionText() { return CSoftwareVersion(true).Format(); }

}  // namespace orun
