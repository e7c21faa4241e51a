/*
 * Asks the kernel for both counts and fills progress once both calls have succeeded; a failure
 * leaves it untouched.
 */
#include "platform/SocketSendProgress.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace orun {

bool ReadSocketSendProgress(int fd, SocketSendProgress& progress) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
  int waiting = 0;
  // Read after the first count, so an acknowledgement may arrive in between.
  if (ioctl(fd, SIOCOUTQ, &waiting) != 0) return false;
  progress.bytesAcknowledged = info.tcpi_bytes_acked;
  progress.bytesWaiting = waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
  return true;
}

}  // namespace orun
