// Helper of the load test: a process's processor time, read from
// /proc/PID/stat every 10 ms by a process of its own (so nothing the load
// harness does can keep the reads back), each read dated on the monotonic
// clock, as the harness dates its own.
//   cpu_samples PID
// prints "T CPU" per read (T: the middle of the read in seconds, CPU: the
// process's user + system time in seconds) until the process is gone.
// Exit code 0, or 2 for a usage error.
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#include "tools/load/CpuStretch.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: cpu_samples PID\n");
    return 2;
  }
  const int pid = std::atoi(argv[1]);
  constexpr std::uint64_t kEveryNs = 10000000;
  for (std::uint64_t next = orun::MonotonicNs();; next += kEveryNs) {
    const orun::StampedCpuRead read = orun::ReadStampedCpu(pid);
    if (!read.ok) return 0;
    std::printf("%.6f %.2f\n", static_cast<double>(read.beforeNs + (read.afterNs - read.beforeNs) / 2) / 1e9,
                read.seconds);
    std::fflush(stdout);
    orun::SleepUntilMonotonicNs(next + kEveryNs);
  }
}
