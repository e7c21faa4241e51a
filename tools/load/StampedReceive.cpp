/*
 * Receives a datagram together with the kernel's control message that holds its arrival time.
 * Stamps must first be enabled on the socket, and the caller passes in the clock lead that moves
 * them onto the monotonic clock.
 */
#include "tools/load/StampedReceive.h"

#include <sys/socket.h>
#include <time.h>

#include <cstring>

namespace orun {
namespace {

std::int64_t ClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

bool EnableReceiveStamps(int fd) {
  const int on = 1;
  return setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

std::int64_t WallClockLeadNs() { return ClockNs(CLOCK_REALTIME) - ClockNs(CLOCK_MONOTONIC); }

ssize_t ReceiveStamped(int fd, void* buffer, std::size_t bytes, std::int64_t wallClockLeadNs,
                       std::uint64_t fallbackNs, std::uint64_t& arrivedNs) {
  iovec part{buffer, bytes};
  // cmsghdr is read in place from this buffer, so it needs that type's alignment.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd, &message, 0);
  // Set before the error check, so arrivedNs has a value even when recvmsg fails or no stamp is
  // found.
  arrivedNs = fallbackNs;
  if (n < 0) return n;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp{};
    // Copied out because CMSG_DATA is not guaranteed to be aligned for a timespec.
    std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
    // A stamp of 1000.5 s with a lead of 900 s becomes 100.5 s. A datagram queued after fallbackNs
    // was taken lands beyond it and gets fallbackNs instead.
    const std::int64_t monotonicNs = static_cast<std::int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec - wallClockLeadNs;
    // A stamp from before the clocks were compared, or one beyond now, is
    // not believed (the wall clock may have been set meanwhile).
    if (monotonicNs > 0 && static_cast<std::uint64_t>(monotonicNs) <= fallbackNs) arrivedNs = static_cast<std::uint64_t>(monotonicNs);
  }
  return n;
}

}  // namespace orun
