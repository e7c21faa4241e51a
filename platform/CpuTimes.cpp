/*
 * Samples processor time for the whole computer from the first line of /proc/stat and for this
 * process from getrusage, and counts the cores it may use. ReadSystemCpuTimes fetches the line and
 * the tick rate; ParseProcStatCpuLine does the arithmetic without touching the system. The times
 * are running totals, so a load over an interval needs the difference of two samples.
 */
#include "platform/CpuTimes.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace orun {
namespace {

std::uint64_t TimevalNs(const timeval& tv) {
  return static_cast<std::uint64_t>(tv.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(tv.tv_usec) * 1000ull;
}

}  // namespace

// times is written only after the whole line has passed, so a false result leaves it as it was.
bool ParseProcStatCpuLine(std::string_view line, std::uint64_t ticksPerSecond, SystemCpuTimes& times) {
  // The space sets the aggregate line apart from the per-core lines such as cpu0.
  constexpr std::string_view kLabel = "cpu ";
  if (ticksPerSecond == 0 || line.substr(0, kLabel.size()) != kLabel) return false;
  // user nice system idle iowait irq softirq steal ...
  std::uint64_t field[8] = {};
  int count = 0;
  const char* p = line.data() + kLabel.size();
  const char* end = line.data() + line.size();
  // Stops after steal: the guest times that follow are already contained in user and nice.
  while (count < 8) {
    while (p < end && *p == ' ') ++p;
    if (p == end || *p == '\n') break;
    const auto [next, error] = std::from_chars(p, end, field[count]);
    // A number must end at a space, a line end or the end of the text, so 12x is refused.
    if (error != std::errc() || (next < end && *next != ' ' && *next != '\n')) return false;
    // Past this, ticks in nanoseconds would overflow 64 bits.
    if (field[count] > UINT64_MAX / 1000000000ull) return false;
    p = next;
    ++count;
  }
  // The first four fields are required; later ones missing from the line stay 0.
  if (count < 4) return false;
  // At 100 ticks a second one tick is 10,000,000 ns, so idle 50 and iowait 5 give an idleNs of
  // 550,000,000.
  const std::uint64_t nsPerTick = 1000000000ull / ticksPerSecond;
  const std::uint64_t idle = field[3] + field[4];
  const std::uint64_t system = field[2] + field[5] + field[6] + field[7];
  times.idleNs = idle * nsPerTick;
  times.kernelNs = (system + idle) * nsPerTick;
  times.userNs = (field[0] + field[1]) * nsPerTick;
  return true;
}

bool ReadSystemCpuTimes(SystemCpuTimes& times) {
  std::FILE* file = std::fopen("/proc/stat", "re");
  if (!file) return false;
  char line[512];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  const long ticks = sysconf(_SC_CLK_TCK);
  return read && ticks > 0 && ParseProcStatCpuLine(line, static_cast<std::uint64_t>(ticks), times);
}

bool ReadProcessCpuTimes(ProcessCpuTimes& times) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  times.kernelNs = TimevalNs(usage.ru_stime);
  times.userNs = TimevalNs(usage.ru_utime);
  return true;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails when the kernel's mask is larger than cpu_set_t; the answer is then 1.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace orun
