/*
 * Keeps a small table of UDP sockets and moves datagrams through them. A slot must be registered
 * before it can be configured or opened, and unregistering it closes its socket. Receiving takes
 * one of two paths: with no fault settings and an empty queue a datagram goes straight into the
 * caller's buffer; otherwise waiting datagrams are drained into the slot's queue, with loss, delay
 * and duplication applied, and handed out once due. The table has no lock of its own.
 */
#include "common/rudp/RudpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "common/rudp/RudpExecutive.h"

namespace orun {
namespace {

struct Packet {
  std::vector<std::uint8_t> bytes;
  netaddr from;
  std::uint32_t due;  // tick
};

struct Connection {
  int fd = -1;
  std::uint32_t loss = 0, min_delay = 0, max_delay = 0, duplicates = 0;
  std::minstd_rand random{1};
  std::vector<Packet> queue;  // arrival order

  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
  // The minimum delay needs no test: Net_Set_Delays keeps it at or below the maximum, so a maximum
  // of 0 means no delay.
  bool Simulating() const { return loss || max_delay || duplicates; }
  // Yields 1 to 100, so a percentage of 0 matches no draw and 100 matches every draw.
  std::uint32_t Draw100() { return static_cast<std::uint32_t>(random() % 100) + 1; }
  // Both ends are included: 5 to 8 ticks draws modulo 4 and gives 5, 6, 7 or 8.
  std::uint32_t Delay() {
    return min_delay + static_cast<std::uint32_t>(random() % (max_delay - min_delay + 1));
  }
  // Reads what the socket holds into the queue; false on a socket error.
  bool Drain(std::uint32_t capacity, std::uint32_t now);
};

std::unique_ptr<Connection> registered_sockets[kNetSockets];

Connection* At(int slot) {
  if (slot < 0 || slot >= kNetSockets) return nullptr;
  return registered_sockets[slot].get();
}

int ReadOne(int fd, std::uint8_t* buffer, std::uint32_t capacity, netaddr* from) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  const ssize_t n = ::recvfrom(fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address), &size);
  // Nothing waiting and an interrupted call both count as 0, which keeps -1 for real socket
  // errors.
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  from->ip_addr = address.sin_addr.s_addr;
  from->port = address.sin_port;
  return static_cast<int>(std::min<ssize_t>(n, capacity));
}

bool Connection::Drain(std::uint32_t capacity, std::uint32_t now) {
  for (;;) {
    Packet packet;
    packet.bytes.resize(capacity);
    const int n = ReadOne(fd, packet.bytes.data(), capacity, &packet.from);
    if (n < 0) return false;
    if (n == 0) return true;
    packet.bytes.resize(static_cast<std::size_t>(n));
    // With a loss of 30, draws 1 to 30 discard the datagram and 31 to 100 keep it.
    if (loss >= Draw100()) continue;
    packet.due = now + Delay();
    const bool twice = Draw100() <= duplicates;
    queue.push_back(packet);
    if (twice) {
      // The copy draws a delay of its own, so it can come due before the first one.
      packet.due = now + Delay();
      queue.push_back(std::move(packet));
    }
  }
}

}  // namespace

int Net_Register() {
  for (int slot = 0; slot < kNetSockets; ++slot) {
    if (registered_sockets[slot]) continue;
    registered_sockets[slot] = std::make_unique<Connection>();
    return slot;
  }
  return -1;
}

void Net_Unregister(int slot) {
  if (At(slot)) registered_sockets[slot].reset();
}

bool Net_Set_Losses(int slot, std::uint32_t percentage) {
  Connection* c = At(slot);
  if (!c || percentage > 100) return false;
  c->loss = percentage;
  return true;
}

bool Net_Set_Duplicates(int slot, std::uint32_t percentage) {
  Connection* c = At(slot);
  if (!c || percentage > 100) return false;
  c->duplicates = percentage;
  return true;
}

bool Net_Set_Delays(int slot, std::uint32_t min_ticks, std::uint32_t max_ticks) {
  Connection* c = At(slot);
  // Delay() relies on this order: its modulus would be wrong with the minimum above the maximum.
  if (!c || min_ticks > max_ticks) return false;
  c->min_delay = min_ticks;
  c->max_delay = max_ticks;
  return true;
}

bool Net_Set_Seed(int slot, std::uint32_t seed) {
  Connection* c = At(slot);
  if (!c) return false;
  c->random.seed(seed);
  return true;
}

bool Net_Open(int slot, std::uint16_t port) {
  Connection* c = At(slot);
  if (!c || c->fd >= 0) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  // Stored only after a successful bind, so a failed open leaves the slot closed and it can be
  // tried again.
  c->fd = fd;
  return true;
}

std::uint16_t Net_Port(int slot) {
  Connection* c = At(slot);
  if (!c || c->fd < 0) return 0;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(c->fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

int Net_Receive(int slot, std::uint8_t* buffer, std::uint32_t capacity, netaddr* from, std::uint32_t wait_ticks) {
  Connection* c = At(slot);
  if (!c || c->fd < 0) return -1;
  const std::uint32_t deadline = Get_Ticks() + wait_ticks;
  for (;;) {
    const std::uint32_t now = Get_Ticks();
    // The queue is tested too, so datagrams queued before the settings were cleared are still
    // handed out.
    if (!c->Simulating() && c->queue.empty()) {
      // The server's path: straight into the caller's buffer, nothing allocated.
      const int n = ReadOne(c->fd, buffer, capacity, from);
      if (n != 0) return n;
    } else {
      if (!c->Drain(capacity, now)) return -1;
      // Takes the first due packet in arrival order; a later one with a shorter delay may overtake
      // an earlier one, which produces reordering.
      for (auto it = c->queue.begin(); it != c->queue.end(); ++it) {
        // The signed difference survives the wrap of the tick counter: now 5 and due 0xFFFFFFFE
        // gives 7, so the packet is due.
        if (static_cast<std::int32_t>(now - it->due) < 0) continue;
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, it->bytes.size()));
        std::memcpy(buffer, it->bytes.data(), n);
        *from = it->from;
        c->queue.erase(it);
        return static_cast<int>(n);
      }
    }
    const auto left = static_cast<std::int32_t>(deadline - now);
    if (left <= 0) return 0;
    // The wait is cut to the nearest queued packet, but to no less than one tick, so the loop does
    // not spin.
    std::uint32_t ticks = static_cast<std::uint32_t>(left);
    for (const Packet& p : c->queue)
      ticks = std::min(ticks, static_cast<std::uint32_t>(std::max<std::int32_t>(1, static_cast<std::int32_t>(p.due - now))));
    const SocketWait waited =
        WaitForSocket(c->fd, SocketInterest::Input, &Task_Event(), nullptr, static_cast<int>(ticks * kRudpTickMs));
    // Returns early with 0 so that the caller can go back to its links.
    if (waited == SocketWait::Woken) {
      Clear_Event();
      return 0;
    }
    if (waited == SocketWait::Failed) return -1;
  }
}

int Net_Transmit(int slot, const std::uint8_t* data, std::uint32_t length, netaddr to) {
  Connection* c = At(slot);
  if (!c || c->fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = to.ip_addr;
  address.sin_port = to.port;
  const ssize_t n =
      ::sendto(c->fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return n < 0 ? -1 : static_cast<int>(n);
}

}  // namespace orun
