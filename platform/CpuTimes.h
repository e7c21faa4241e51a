#pragma once
// Processor times of the computer and of this process, in nanoseconds, as
// the processor-load meter samples them.
#include <cstdint>
#include <string_view>

namespace orun {

// All processors together since boot. As on the system this meter came
// from, kernel time includes idle time: load = (kernel + user - idle) / (kernel + user).
struct SystemCpuTimes {
  std::uint64_t idleNs = 0;
  std::uint64_t kernelNs = 0;
  std::uint64_t userNs = 0;
};

struct ProcessCpuTimes {
  std::uint64_t kernelNs = 0;
  std::uint64_t userNs = 0;
};

// The aggregate "cpu " line of /proc/stat (fields in clock ticks of ticksPerSecond).
// False for a line that is not one, with fewer than four numbers or a number
// that does not fit.
[[nodiscard]] bool ParseProcStatCpuLine(std::string_view line, std::uint64_t ticksPerSecond, SystemCpuTimes& times);
bool ReadSystemCpuTimes(SystemCpuTimes& times);
bool ReadProcessCpuTimes(ProcessCpuTimes& times);

// The cores this process may run on (its affinity mask), at least 1.
int UsableCores();

}  // namespace orun
