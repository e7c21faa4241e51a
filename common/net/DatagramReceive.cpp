/*
 * Collects datagrams already queued on a socket with one recvmmsg call. Each slot is paired with
 * an I/O vector and an address record on the stack, and afterwards the lengths, cut flags and
 * senders are copied back into the slots.
 */
#include "common/net/DatagramReceive.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace orun {

int ReceiveDatagrams(int socketFd, ReceivedDatagram* slots, int count) {
  if (count <= 0) return 0;
  if (count > kMaxDatagramsPerReceive) count = kMaxDatagramsPerReceive;
  mmsghdr messages[kMaxDatagramsPerReceive] = {};
  iovec vectors[kMaxDatagramsPerReceive];
  sockaddr_in from[kMaxDatagramsPerReceive];
  for (int i = 0; i < count; ++i) {
    vectors[i] = {slots[i].data, slots[i].capacity};
    msghdr& h = messages[i].msg_hdr;
    h.msg_name = &from[i];
    h.msg_namelen = sizeof from[i];
    h.msg_iov = &vectors[i];
    h.msg_iovlen = 1;
  }
  int n;
  do {
    // MSG_TRUNC: msg_len is the datagram's real length, so an oversized one is told apart.
    n = recvmmsg(socketFd, messages, static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -errno;
  // Only the first n slots are updated; the others keep whatever an earlier call left in them.
  for (int i = 0; i < n; ++i) {
    ReceivedDatagram& d = slots[i];
    d.length = messages[i].msg_len;
    d.truncated = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0 || d.length > d.capacity;
    // Cleared first so that a reused slot does not show its former sender when the new address is
    // not IPv4.
    d.from = {};
    if (messages[i].msg_hdr.msg_namelen >= sizeof(sockaddr_in) && from[i].sin_family == AF_INET) {
      d.from.isInet = true;
      d.from.addressNet = from[i].sin_addr.s_addr;
      d.from.portNet = from[i].sin_port;
    }
  }
  return n;
}

}  // namespace orun
