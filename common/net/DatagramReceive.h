#pragma once
// Several waiting datagrams with one recvmmsg: the receive side of a busy
// UDP socket wakes once for a burst instead of once per datagram.
#include <cstdint>

#include "common/net/CIpSocket2.h"

namespace orun {

// What gathers between two receives of a busy socket (1,000 talkers' 5 ms
// datagrams over a few hundred microseconds) fits one call.
inline constexpr int kMaxDatagramsPerReceive = 128;

struct ReceivedDatagram {
  std::uint8_t* data = nullptr;  // in: where to receive (the caller's buffer)
  std::uint32_t capacity = 0;    // in
  std::uint32_t length = 0;      // out: the datagram's own length, even when cut
  bool truncated = false;        // out: longer than capacity (the bytes are cut)
  IpAddressRecord from;          // out
};

// Receives up to count (at most kMaxDatagramsPerReceive) datagrams that are
// already waiting, without blocking. Returns how many, or a negated error
// number (-kSocketErrorWouldBlock when none waits). EINTR is retried.
int ReceiveDatagrams(int socketFd, ReceivedDatagram* slots, int count);

}  // namespace orun
