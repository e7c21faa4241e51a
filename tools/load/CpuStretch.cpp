/*
 * Brackets a read of a process's processor time with two clock stamps, and turns two such reads
 * into cores used. CoresOverStretch holds the first read against the start asked and the last
 * against the end, by one slack worked out from the asked length. Only when both pass does it
 * divide; a refusal leaves cores at -1 and puts the reason in why.
 */
#include "tools/load/CpuStretch.h"

#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"
#include "tools/load/ProcStat.h"

namespace orun {
namespace {

constexpr std::uint64_t kMinSlackNs = 50000000;  // a busy host's wake-up, well inside a figure of seconds

double Ms(std::uint64_t ns) { return static_cast<double>(ns) / 1e6; }

std::uint64_t Distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

// The read's moment: the middle of its stamps.
std::uint64_t MomentOf(const StampedCpuRead& read) { return read.beforeNs + (read.afterNs - read.beforeNs) / 2; }

// Empty when the read stands for endNs; else why not.
std::string Check(const StampedCpuRead& read, std::uint64_t endNs, std::uint64_t slackNs, const char* end) {
  char text[200];
  if (!read.ok) {
    std::snprintf(text, sizeof text, "the process's /proc stat could not be read at the stretch's %s", end);
    return text;
  }
  // Tested before the moment is used: the midpoint of a slow read says little about when the
  // figure was taken.
  if (read.afterNs - read.beforeNs > slackNs) {
    std::snprintf(text, sizeof text, "the read at the stretch's %s took %.0f ms (at most %.0f ms)", end,
                  Ms(read.afterNs - read.beforeNs), Ms(slackNs));
    return text;
  }
  const std::uint64_t moment = MomentOf(read);
  if (Distance(moment, endNs) > slackNs) {
    std::snprintf(text, sizeof text,
                  "the read at the stretch's %s came %.0f ms %s it (at most %.0f ms): the measuring thread was kept "
                  "from its core",
                  end, Ms(Distance(moment, endNs)), moment > endNs ? "after" : "before", Ms(slackNs));
    return text;
  }
  return {};
}

}  // namespace

StampedCpuRead ReadStampedCpu(int pid) {
  StampedCpuRead read;
  read.beforeNs = MonotonicNs();
  read.ok = ReadProcessCpuSeconds(pid, read.seconds);
  read.afterNs = MonotonicNs();
  return read;
}

// The 2 % overtakes the floor above 2.5 s: a 10 s stretch allows 200 ms.
std::uint64_t CpuReadSlackNs(std::uint64_t stretchNs) { return std::max(kMinSlackNs, stretchNs / 50); }

CpuOverStretch CoresOverStretch(const StampedCpuRead& first, const StampedCpuRead& last, std::uint64_t fromNs,
                                std::uint64_t untilNs) {
  CpuOverStretch result;
  // Ends in the wrong order count as length 0, since the unsigned difference would wrap to a huge
  // slack.
  const std::uint64_t slack = CpuReadSlackNs(untilNs > fromNs ? untilNs - fromNs : 0);
  result.why = Check(first, fromNs, slack, "start");
  if (result.why.empty()) result.why = Check(last, untilNs, slack, "end");
  if (!result.why.empty()) return result;
  const std::uint64_t from = MomentOf(first);
  const std::uint64_t until = MomentOf(last);
  // Two reads that passed can still share a moment when the stretch is shorter than the slack, so
  // this guards the division.
  if (until <= from) {
    result.why = "the stretch read is empty";
    return result;
  }
  result.seconds = static_cast<double>(until - from) / 1e9;
  result.fromSeconds = static_cast<double>(from) / 1e9;
  result.untilSeconds = static_cast<double>(until) / 1e9;
  // Divides by the time really read: 6 s of processor time over 2.02 s gives 2.97 cores. The floor
  // of 0 keeps a lower last count from looking like the -1 of a refusal.
  result.cores = std::max(0.0, last.seconds - first.seconds) / result.seconds;
  return result;
}

}  // namespace orun
