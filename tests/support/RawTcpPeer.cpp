/*
 * Drives one TCP link over loopback with plain blocking sockets, and builds the byte strings that
 * go out on it. A link comes from Connect, or from Listen followed by AcceptOne; both leave it in
 * m_fd, which sending, reading and closing share, while the listening socket is held apart until
 * destruction. The timed reads fix one deadline on entry and poll for what is left of it, so bytes
 * that trickle in do not restart the wait. The frame builders need no link and write their
 * integers least significant byte first.
 */
#include "tests/support/RawTcpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace orun::test {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline already passed gives 0, because poll takes a negative timeout as a wait without
// limit. Fractions are cut: 1.9 ms left gives 1.
int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

// Takes the lowest byte first, whatever the host's byte order: 0x1234 in 2 bytes gives 34 12.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

CRawTcpPeer::~CRawTcpPeer() {
  Close();
  if (m_listenFd >= 0) close(m_listenFd);
}

bool CRawTcpPeer::Connect(std::uint16_t port, int receiveBufferBytes, std::uint32_t fromHost) {
  // Drops an earlier link first, so one object can connect repeatedly without leaking descriptors.
  Close();
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return false;
  const int on = 1;
  // Without this, small writes could be held back to be merged with later ones, which would blur
  // the timing a test sees.
  setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (receiveBufferBytes > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  if (fromHost != 0) {
    sockaddr_in from = Loopback(0);
    // Only the source address is fixed; port 0 leaves the source port to the kernel.
    from.sin_addr.s_addr = htonl(fromHost);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
      Close();
      return false;
    }
  }
  const sockaddr_in addr = Loopback(port);
  if (connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  return true;
}

std::uint16_t CRawTcpPeer::Listen(int receiveBufferBytes) {
  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) return 0;
  // Accepted sockets inherit this size from the listening one, so it has to be in place before a
  // client connects.
  if (receiveBufferBytes > 0)
    setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  sockaddr_in addr = Loopback(0);
  socklen_t length = sizeof addr;
  // The bind asks for port 0; getsockname then overwrites addr with the port really given, which
  // is what the caller gets in host order.
  if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listenFd, 4) != 0 ||
      getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    return 0;
  return ntohs(addr.sin_port);
}

bool CRawTcpPeer::AcceptOne(int timeoutMs) {
  pollfd p{m_listenFd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  m_fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (m_fd >= 0) {
    const int on = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return m_fd >= 0;
}

int CRawTcpPeer::PendingBytes() const {
  int pending = 0;
  return m_fd >= 0 && ioctl(m_fd, FIONREAD, &pending) == 0 ? pending : 0;
}

bool CRawTcpPeer::Send(const std::vector<std::uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }

bool CRawTcpPeer::Send(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (bytes > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // link into an error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = send(m_fd, p, bytes, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::uint8_t> CRawTcpPeer::Receive(std::size_t n, int timeoutMs) {
  std::vector<std::uint8_t> out;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < n) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) != 1) break;
    std::uint8_t buffer[4096];
    // Asks for no more than is still missing, so bytes beyond n stay queued for the next call. For
    // n = 5000 the first read is capped at 4096, and if that fills, the next at 904.
    const std::size_t want = n - out.size() < sizeof buffer ? n - out.size() : sizeof buffer;
    const ssize_t got = recv(m_fd, buffer, want, 0);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

std::vector<std::uint8_t> CRawTcpPeer::ReceiveFor(int timeoutMs) {
  std::vector<std::uint8_t> out;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) != 1) break;
    std::uint8_t buffer[4096];
    const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

bool CRawTcpPeer::WaitClosed(int timeoutMs, std::vector<std::uint8_t>* drained) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(end)) != 1) return false;
    std::uint8_t buffer[4096];
    const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
    // The end of the stream shows only after the data queued before it has been read, which is why
    // this loop keeps reading. 0 is an orderly close and a negative result an error such as a
    // reset; both count as closed.
    if (got <= 0) return true;
    if (drained != nullptr) drained->insert(drained->end(), buffer, buffer + got);
  }
}

void CRawTcpPeer::Close() {
  if (m_fd >= 0) close(m_fd);
  // Forgetting the number makes a second Close harmless; otherwise it could close an unrelated
  // descriptor that had since been given the same number.
  m_fd = -1;
}

std::vector<std::uint8_t> Frame(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out;
  PutLe(out, 0xFF00AA55u, 4);
  // The length covers the whole frame: 4 + 4 + 4 + 2 + 2 bytes before the payload and 4 after it
  // make 20, so an 8-byte payload gives 28.
  PutLe(out, static_cast<std::uint32_t>(payload.size() + 20), 4);
  PutLe(out, 0, 4);
  PutLe(out, id, 2);
  PutLe(out, parameter, 2);
  out.insert(out.end(), payload.begin(), payload.end());
  PutLe(out, 0x55AA00FFu, 4);
  return out;
}

std::vector<std::uint8_t> LegacyFrame(std::uint16_t id, std::uint16_t parameter,
                                      const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out;
  PutLe(out, id, 2);
  PutLe(out, parameter, 2);
  // Here 8 is the header alone (2 + 2 + 4), as no marker follows: a 4-byte payload gives 12.
  PutLe(out, static_cast<std::uint32_t>(payload.size() + 8), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values) PutLe(out, v, 4);
  return out;
}

}  // namespace orun::test
