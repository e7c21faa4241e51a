#pragma once
// The kernel's timer slack stands in for the system timer resolution: it is
// how late the kernel may fire a sleeping thread's timer so it can batch
// wake-ups. It applies to the calling thread and to threads it creates later.
#include <cstdint>

namespace orun {

// Current slack of the calling thread in nanoseconds.
std::uint64_t GetTimerSlackNs();
// 0 restores the thread's default slack. False when the kernel refused.
bool SetTimerSlackNs(std::uint64_t slackNs);
// Resolution of the monotonic clock in nanoseconds (0 when unknown).
std::uint64_t MonotonicResolutionNs();

}  // namespace orun
