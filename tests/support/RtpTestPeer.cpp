/*
 * Holds two UDP sockets on neighbouring loopback ports and exchanges raw datagrams through them.
 * The constructor obtains the pair by retrying through OpenOnFreePortPair; Send and Receive then
 * pick one of the two sockets by a flag, and the destructor closes both.
 */
#include "tests/support/RtpTestPeer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/FreePort.h"
#include "tests/support/Loopback.h"

namespace orun::test {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(kLoopbackHost);
  a.sin_port = htons(port);
  return a;
}

int BoundUdp(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = Loopback(port);
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

bool OpenOnFreePortPair(const std::function<bool(std::uint16_t)>& tryOpen) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint16_t port = FreeUdpPort();
    // The upper bound keeps port + 1 within 16 bits: the highest pair let through is 0xFFFD and
    // 0xFFFE.
    if (port != 0 && port < 0xFFFE && tryOpen(port)) return true;
  }
  return false;
}

CRtpTestPeer::CRtpTestPeer() {
  EXPECT_TRUE(OpenOnFreePortPair([this](std::uint16_t port) {
    m_rtp = BoundUdp(port);
    m_rtcp = m_rtp < 0 ? -1 : BoundUdp(static_cast<std::uint16_t>(port + 1));
    // Half a pair is no use: the first socket is released before the next try, or each failed
    // attempt would leak one.
    if (m_rtcp < 0 && m_rtp >= 0) {
      ::close(m_rtp);
      m_rtp = -1;
    }
    m_port = port;
    return m_rtcp >= 0;
  }));
}

CRtpTestPeer::~CRtpTestPeer() {
  if (m_rtp >= 0) ::close(m_rtp);
  if (m_rtcp >= 0) ::close(m_rtcp);
}

IpAddressRecord CRtpTestPeer::Address() const {
  // Built here rather than by FromHost: this library does not link the socket layer.
  return {true, htonl(kLoopbackHost), htons(m_port)};
}

void CRtpTestPeer::Send(std::uint16_t toPort, const std::vector<std::uint8_t>& bytes, bool fromRtcp) const {
  const sockaddr_in to = Loopback(toPort);
  // A datagram goes out whole or not at all, so any other count is a failure. The assertion
  // returns from Send only; the calling test runs on, marked as failed.
  ASSERT_EQ(sendto(fromRtcp ? m_rtcp : m_rtp, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to),
            static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> CRtpTestPeer::Receive(int timeoutMs, bool rtcp) const {
  pollfd p{rtcp ? m_rtcp : m_rtp, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return {};
  // Room for one datagram; recv cuts off whatever exceeds 2048 bytes.
  std::vector<std::uint8_t> bytes(2048);
  const ssize_t n = recv(p.fd, bytes.data(), bytes.size(), 0);
  // An empty datagram and a failed recv both end up as an empty result, just like a time-out.
  bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return bytes;
}

}  // namespace orun::test
