#pragma once
// A process's processor time over the harness's measured stretch:
// /proc/PID/stat read at the stretch's two ends, each read between two
// stamps of the monotonic clock. A thread kept from its core reads late
// (shards filling the harness's cores at its real-time priority once kept
// both reads until after the stretch, and the figure came out as 0 or as
// 183 cores); the stamps tell the stretch actually read, and a figure whose
// stretch is not the one asked is refused with the reason.
#include <cstdint>
#include <string>

namespace orun {

struct StampedCpuRead {
  bool ok = false;
  double seconds = 0;          // the process's user + system time
  std::uint64_t beforeNs = 0;  // monotonic, just before the read
  std::uint64_t afterNs = 0;   // just after it
};

StampedCpuRead ReadStampedCpu(int pid);

// How far a read may lie from the end of the stretch it stands for, and how
// long it may take: 2 % of the stretch, at least 50 ms (so the figure is
// the stretch's within a few per cent).
std::uint64_t CpuReadSlackNs(std::uint64_t stretchNs);

struct CpuOverStretch {
  double cores = -1;    // -1: refused, and why says why
  double seconds = 0;   // the stretch read: from the first read to the last
  double fromSeconds = 0;  // its ends on the monotonic clock
  double untilSeconds = 0;
  std::string why;
};

// The cores used between a read meant for fromNs and one meant for untilNs.
CpuOverStretch CoresOverStretch(const StampedCpuRead& first, const StampedCpuRead& last, std::uint64_t fromNs,
                                std::uint64_t untilNs);

}  // namespace orun
