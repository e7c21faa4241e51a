#pragma once
// Processor time of another process (Crossbar) from /proc/PID/stat.
#include <cstdint>
#include <string_view>

namespace orun {

// User and system time of a /proc/PID/stat line, in clock ticks. The
// command name (field 2) may hold spaces and parentheses: fields are
// counted from the last ')'. False for anything that is not such a line.
[[nodiscard]] bool ParseProcPidStat(std::string_view line, std::uint64_t& userTicks, std::uint64_t& systemTicks);
// The process's user + system time in seconds; false when it cannot be read.
[[nodiscard]] bool ReadProcessCpuSeconds(int pid, double& seconds);

}  // namespace orun
