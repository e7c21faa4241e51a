/*
 * Gives a test one bound IPv4 UDP socket that acts as the remote end of an exchange. The
 * constructor opens it and learns its port, and the later calls share that descriptor until the
 * destructor closes it. Receiving polls first, so silence costs about the given timeout instead of
 * blocking the test. AnswerNext replies from the same socket to the source address it has just
 * read.
 */
#include "tests/support/UdpTestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orun::test {
namespace {

// Larger than any datagram the server sends, so none is cut.
constexpr std::size_t kLargestDatagram = 65536;

sockaddr_in Address(std::uint32_t addressHost, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(addressHost);
  a.sin_port = htons(port);
  return a;
}

}  // namespace

CUdpTestPeer::CUdpTestPeer(std::uint32_t addressHost) {
  m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Address(addressHost, 0);
  socklen_t length = sizeof a;
  // Port 0 lets the kernel choose; getsockname then overwrites a with the real port, still in
  // network order. On failure m_port stays 0.
  if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ADD_FAILURE() << "cannot open a UDP socket on the loopback";
    return;
  }
  m_port = ntohs(a.sin_port);
}

CUdpTestPeer::~CUdpTestPeer() {
  if (m_fd >= 0) close(m_fd);
}

void CUdpTestPeer::SendTo(std::uint16_t serverPort, const std::vector<std::uint8_t>& bytes) {
  SendTo(kLoopbackHost, serverPort, bytes);
}

void CUdpTestPeer::SendTo(std::uint32_t addressHost, std::uint16_t serverPort, const std::vector<std::uint8_t>& bytes) {
  const sockaddr_in to = Address(addressHost, serverPort);
  const ssize_t sent = sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  ASSERT_EQ(sent, static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> CUdpTestPeer::Receive(int timeoutMs) {
  pollfd p{m_fd, POLLIN, 0};
  // poll gives 0 on timeout and -1 on error; both return an empty vector, as does a datagram
  // without payload.
  if (poll(&p, 1, timeoutMs) != 1) return {};
  std::vector<std::uint8_t> bytes(kLargestDatagram);
  const ssize_t n = recv(m_fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

bool CUdpTestPeer::AnswerNext(int timeoutMs, std::size_t expectedBytes, const std::vector<std::uint8_t>& reply) {
  pollfd p{m_fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  std::vector<std::uint8_t> bytes(kLargestDatagram);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
  // A datagram of another size is consumed without a reply: with 4 expected, one of 5 bytes
  // returns false.
  if (n != static_cast<ssize_t>(expectedBytes)) return false;
  return sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), length) ==
         static_cast<ssize_t>(reply.size());
}

}  // namespace orun::test
