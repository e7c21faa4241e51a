/*
 * Lifts the soft descriptor limit to the hard one, which needs no privilege; a refused raise
 * returns the old pair, an unreadable limit zeros.
 */
#include "platform/FileLimits.h"

#include <sys/resource.h>

namespace orun {

OpenFileLimit RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return {static_cast<std::uint64_t>(limit.rlim_cur), static_cast<std::uint64_t>(limit.rlim_max)};
}

}  // namespace orun
