/*
 * Compares a finished run's loss and p99 with the limits given in its options, and prints both
 * figures with the verdict. The printed verdict comes from WithinLoadBounds itself, so the text
 * cannot disagree with the check.
 */
#include "tools/load/LoadBounds.h"

namespace orun {
namespace {

// The two limits have different off values: loss is off below 0, so 0 is a real limit that allows
// no loss, while p99 is off at 0.
bool HasBounds(const LoadRunOptions& options) { return options.maxLostPercent >= 0 || options.maxP99Ms > 0; }

}  // namespace

double BoundedP99Ms(const LoadReport& report, const LoadRunOptions& options) {
  return options.mode == LoadMode::Audio ? report.latencyP99Ms : report.statusP99Ms;
}

// A run that expected nothing counts as 0 % lost, which avoids dividing by zero; 3 lost of 2000 is
// 0.15 %.
double LostPercent(const LoadReport& report) {
  return report.expected > 0 ? 100.0 * static_cast<double>(report.lost) / static_cast<double>(report.expected) : 0.0;
}

bool WithinLoadBounds(const LoadReport& report, const LoadRunOptions& options) {
  // Loss is judged in audio mode only; in the other modes a loss limit passes whatever the report
  // says.
  const bool lossHeld = options.maxLostPercent < 0 || options.mode != LoadMode::Audio ||
                        LostPercent(report) <= options.maxLostPercent;
  const bool p99Held = options.maxP99Ms <= 0 || BoundedP99Ms(report, options) <= options.maxP99Ms;
  return lossHeld && p99Held;
}

void PrintLoadBounds(const LoadReport& report, const LoadRunOptions& options, std::FILE* out) {
  if (!HasBounds(options)) return;
  if (options.mode == LoadMode::Audio)
    std::fprintf(out, "goal: latency median J + 6 ms, p99 J + 10 ms (J: the jitter buffer), under 0.1 %% lost, "
                      "for 1,000 stations on a quiet host\n");
  else
    std::fprintf(out, "goal: every status report answered at once\n");
  std::fprintf(out, "bounds of this run:");
  if (options.maxLostPercent >= 0 && options.mode == LoadMode::Audio)
    std::fprintf(out, " losses at most %.3f %% (%.3f %%),", options.maxLostPercent, LostPercent(report));
  if (options.maxP99Ms > 0)
    std::fprintf(out, " %s p99 at most %d ms (%.1f ms),", options.mode == LoadMode::Audio ? "latency" : "status answer",
                 options.maxP99Ms, BoundedP99Ms(report, options));
  std::fprintf(out, " %s\n", WithinLoadBounds(report, options) ? "held" : "exceeded");
  std::fflush(out);
}

}  // namespace orun
