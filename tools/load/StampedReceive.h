#pragma once
// Datagrams with the time the kernel queued them, so a harness thread that
// is late to read them does not add its own delay to what it measures.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace orun {

// Asks the kernel to stamp every datagram the socket receives.
[[nodiscard]] bool EnableReceiveStamps(int fd);

// The wall clock's lead over the monotonic clock now, to turn the kernel's
// stamps (wall clock) into monotonic time; read once per batch of reads.
std::int64_t WallClockLeadNs();

// One datagram, as recv; arrivedNs is its stamp on the monotonic clock, or
// fallbackNs when it carries none.
ssize_t ReceiveStamped(int fd, void* buffer, std::size_t bytes, std::int64_t wallClockLeadNs,
                       std::uint64_t fallbackNs, std::uint64_t& arrivedNs);

}  // namespace orun
