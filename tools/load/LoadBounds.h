#pragma once
// The bounds a short run of the load harness must keep (--max-lost-percent,
// --max-p99-ms), checked against its report and printed beside the goal
// they stand in for: a short run on a shared or small machine cannot show
// the goal itself, but one past these bounds has broken something.
#include <cstdio>

#include "tools/load/CLoadHarness.h"
#include "tools/load/LoadOptions.h"

namespace orun {

// The p99 the bound applies to: the markers' in audio mode, else the status answers'.
double BoundedP99Ms(const LoadReport& report, const LoadRunOptions& options);
double LostPercent(const LoadReport& report);
// True when the run has no bounds or keeps both.
bool WithinLoadBounds(const LoadReport& report, const LoadRunOptions& options);
// The goal and the run's bounds, held or exceeded; nothing without bounds.
void PrintLoadBounds(const LoadReport& report, const LoadRunOptions& options, std::FILE* out);

}  // namespace orun
