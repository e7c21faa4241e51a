// Real sockets on 127.0.0.1: TCP links, UDP datagrams, time-outs and errors.
#include "common/net/CIpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "common/net/HostName.h"
#include "tests/support/FreePort.h"
#include "tests/support/Loopback.h"

namespace orun {
namespace {

using test::kLoopbackHost;
// The loopback address in network order, for the sockaddr_in a test fills itself; Listen and
// OpenUdp take the host-order value.
const std::uint32_t kLoopbackNet = htonl(kLoopbackHost);

// poll gives 0 on a time-out and -1 on an error, so both come back as false. A listener counts as
// readable when a connection waits, a link also when its peer has closed.
bool WaitReadable(const CIpSocket2& s, int timeoutMs = 2000) {
  pollfd p{s.GetHandle(), POLLIN, 0};
  return poll(&p, 1, timeoutMs) == 1;
}

// A failed getsockopt leaves -1, which no expected mark equals, so the failure can't pass for an
// unmarked socket's 0.
int TosOf(const CIpSocket2& s) {
  int tos = -1;
  socklen_t length = sizeof tos;
  getsockopt(s.GetHandle(), IPPROTO_IP, IP_TOS, &tos, &length);
  return tos;
}

bool SendsWithoutDelay(const CIpSocket2& s) {
  int on = 0;
  socklen_t length = sizeof on;
  getsockopt(s.GetHandle(), IPPROTO_TCP, TCP_NODELAY, &on, &length);
  return on != 0;
}

// A listener, a client connected to it and the accepted server end.
struct TcpLink {
  CIpSocket listener, client, server;
  // Port 0 lets the kernel choose, so the client has to ask the listener for its port. A failed
  // ASSERT here only leaves Open; the calling test runs on with a half-made link.
  void Open() {
    ASSERT_EQ(listener.Listen(kLoopbackHost, 0), 0);
    ASSERT_NE(listener.GetLocalPort(), 0);
    ASSERT_EQ(client.Connect("127.0.0.1", 0, "127.0.0.1", listener.GetLocalPort()), 0);
    ASSERT_TRUE(WaitReadable(listener));
    // The handle is only checked, not passed on: AttachAccepted gets the connection through the
    // listener, so it has to follow a successful Accept. The wait comes first because Accept
    // returns kInvalidSocket when nothing is queued.
    ASSERT_NE(listener.Accept(), kInvalidSocket);
    ASSERT_TRUE(server.AttachAccepted(listener));
  }
};

TEST(CIpSocket2, TcpLinkCarriesBytesBothWaysWithControlMarking) {
  TcpLink link;
  link.Open();
  EXPECT_EQ(link.client.GetRemotePort(), link.listener.GetLocalPort());
  EXPECT_EQ(link.server.GetRemotePort(), link.client.GetLocalPort());
  EXPECT_EQ(link.server.GetRemoteAddress(), kLoopbackHost);
  EXPECT_EQ(link.client.GetLocalAddress(), kLoopbackHost);
  for (const CIpSocket2* s : {&link.client, &link.server}) {
    EXPECT_TRUE(s->GetPermissions() & kIpsoSend);
    EXPECT_TRUE(s->GetPermissions() & kIpsoReceive);
    EXPECT_EQ(TosOf(*s), 0x28 << 2);  // AudioVideo
    EXPECT_TRUE(SendsWithoutDelay(*s));
  }
  EXPECT_TRUE(link.listener.GetPermissions() & kIpsoAccept);  // ready for the next connection

  const char hello[] = "hello";
  EXPECT_EQ(link.client.Send(hello, 5), 5);
  char got[16] = {};
  ASSERT_TRUE(WaitReadable(link.server));
  EXPECT_EQ(link.server.Receive(got, sizeof got), 5);
  EXPECT_STREQ(got, "hello");
  EXPECT_EQ(link.server.Send("ok", 2), 2);
  ASSERT_TRUE(WaitReadable(link.client));
  EXPECT_EQ(link.client.Receive(got, sizeof got), 2);
  // Nothing is left to read, and the call returns at once with the negated error code instead of
  // blocking. The result 0 stays free to mean a closed peer, as checked below.
  EXPECT_EQ(link.client.Receive(got, sizeof got), -kSocketErrorWouldBlock);

  link.client.Close();
  ASSERT_TRUE(WaitReadable(link.server));
  EXPECT_EQ(link.server.Receive(got, sizeof got), 0);  // peer closed
}

TEST(CIpSocket2, TcpReceiveAsksForAtMostItsReceiveSize) {
  TcpLink link;
  link.Open();
  std::vector<char> big(20000, 'x');
  int sent = 0;
  // Send may take part of the data or fail for the moment; a result of 0 or less leaves sent as it
  // was and the same bytes are offered again. Nobody reads meanwhile, so the socket buffers have
  // to hold all 20000 bytes.
  while (sent < 20000) {
    const int n = link.client.Send(big.data() + sent, 20000 - sent);
    if (n > 0) sent += n;
  }
  std::vector<char> in(20000);
  ASSERT_TRUE(WaitReadable(link.server));
  usleep(20000);  // let everything arrive
  // Without the pause a short read could merely mean that little had arrived yet.
  const int n = link.server.Receive(in.data(), 20000);
  EXPECT_GT(n, 0);
  EXPECT_LE(n, kTcpReceiveBufferBytes);
}

TEST(CIpSocket2, SendToAClosedPeerFailsWithoutSigpipe) {
  TcpLink link;
  link.Open();
  link.server.Close();
  usleep(10000);
  const char data[512] = {};
  int result = 0;
  // The first send may still be accepted; then the reset peer refuses.
  for (int i = 0; i < 100 && result >= 0; ++i) {
    // Up to 100 tries with 1 ms between them give the peer's reset time to come back. An unhandled
    // SIGPIPE would end the process here, so reaching the check below is part of the proof.
    result = link.client.Send(data, sizeof data);
    usleep(1000);
  }
  EXPECT_TRUE(result == -kSocketErrorBrokenPipe || result == -ECONNRESET) << result;
}

TEST(CIpSocket2, ConnectToAClosedPortFailsAndClosesTheSocket) {
  CIpSocket s;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.Connect("127.0.0.1", 0, "127.0.0.1", test::FreeTcpPort()), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.GetPermissions(), kIpsoCreate);
}

// A listener whose accept queue is full drops new SYNs, so a connect to it
// hangs like one to a host that does not answer.
TEST(CIpSocket2, ConnectTimesOutAgainstAPeerThatDoesNotAnswer) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = kLoopbackNet;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Nothing calls accept on this socket, so finished connections stay queued until the queue is
  // full. How many fit is up to the kernel, hence the loop of up to eight connects below.
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const std::uint16_t port = ntohs(a.sin_port);

  std::vector<std::unique_ptr<CIpSocket>> fillers;
  bool timedOut = false;
  for (int i = 0; i < 8 && !timedOut; ++i) {
    auto s = std::make_unique<CIpSocket>();
    s->SetConnectTimeoutMs(200);
    const auto start = std::chrono::steady_clock::now();
    const int result = s->Connect("127.0.0.1", 0, "127.0.0.1", port);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (result == 0) {
      fillers.push_back(std::move(s));
      continue;
    }
    // Waiting for about the 200 ms set above shows that the connect was not simply refused; the
    // upper limit shows that this time-out ended it, not the kernel's far longer SYN retries.
    EXPECT_GE(elapsed, std::chrono::milliseconds(190));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_FALSE(s->IsOpen());
    timedOut = true;
  }
  EXPECT_TRUE(timedOut);
  close(listener);
}

TEST(CIpSocket2, ListenerGetsItsPortBackAtOnceAfterARestart) {
  std::uint16_t port;
  {
    TcpLink link;
    link.Open();
    port = link.listener.GetLocalPort();
    link.server.Close();  // the server end closes first and lingers in TIME_WAIT
    link.client.Close();
    link.listener.Close();
  }
  CIpSocket again;
  // Linux refuses to bind a port that has a connection in TIME_WAIT unless address reuse is set,
  // so this success depends on Listen asking for it.
  EXPECT_EQ(again.Listen(kLoopbackHost, port), 0);
  EXPECT_EQ(again.GetLocalPort(), port);
}

TEST(CIpSocket2, UdpDatagramsReachABoundSocketAndNameTheirSender) {
  CIpSocket receiver, sender;
  ASSERT_EQ(receiver.OpenUdp(kLoopbackHost, 0, 0, 0), 0);
  const std::uint16_t port = receiver.GetLocalPort();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(receiver.GetPermissions() & kIpsoReceive);
  // With a remote address and port the socket may Send but not SendTo, and the kernel passes it
  // datagrams from that peer alone. The answer below gets through because it leaves from the
  // receiver's own port.
  ASSERT_EQ(sender.OpenUdp(kLoopbackHost, 0, kLoopbackHost, port), 0);  // connected
  EXPECT_EQ(TosOf(sender), 0x38 << 2);                                  // Voice
  EXPECT_FALSE(sender.GetPermissions() & kIpsoSendTo);

  const std::uint8_t datagram[] = {5, 0};
  EXPECT_EQ(sender.Send(datagram, sizeof datagram), 2);
  std::uint8_t in[2000];
  ASSERT_TRUE(WaitReadable(receiver));
  IpAddressRecord from;
  EXPECT_EQ(receiver.ReceiveFrom(in, sizeof in, 0, &from), 2);
  EXPECT_TRUE(from.isInet);
  EXPECT_EQ(from.PortHost(), sender.GetLocalPort());

  // Answer the sender at the address it was seen from.
  EXPECT_EQ(receiver.SendTo("\x01\x02", 2, from), 2);
  ASSERT_TRUE(WaitReadable(sender));
  EXPECT_EQ(sender.Receive(in, sizeof in), 2);
}

TEST(CIpSocket2, OversizedDatagramIsDetectedAndTheNextOneStillArrives) {
  CIpSocket receiver, sender;
  ASSERT_EQ(receiver.OpenUdp(kLoopbackHost, 0, 0, 0), 0);
  ASSERT_EQ(sender.OpenUdp(kLoopbackHost, 0, kLoopbackHost, receiver.GetLocalPort()), 0);
  std::vector<std::uint8_t> big(3000, 0xAA), small(100, 0x55);
  ASSERT_EQ(sender.Send(big.data(), 3000), 3000);
  ASSERT_EQ(sender.Send(small.data(), 100), 100);
  std::vector<std::uint8_t> in(1948);
  ASSERT_TRUE(WaitReadable(receiver));
  // The kernel discards what does not fit in the buffer, so the remaining 1052 of the 3000 bytes
  // don't turn up as a datagram of their own and the next Receive gets the 100-byte one.
  EXPECT_EQ(receiver.Receive(in.data(), 1948), -kSocketErrorMessageSize);
  ASSERT_TRUE(WaitReadable(receiver));
  EXPECT_EQ(receiver.Receive(in.data(), 1948), 100);
  EXPECT_EQ(in[99], 0x55);
}

TEST(CIpSocket2, TwoUdpSocketsNeverShareAPort) {
  CIpSocket first, second;
  ASSERT_EQ(first.OpenUdp(kLoopbackHost, 0, 0, 0), 0);
  EXPECT_EQ(second.OpenUdp(kLoopbackHost, first.GetLocalPort(), 0, 0), 1);
  EXPECT_FALSE(second.IsOpen());
}

TEST(CIpSocket2, UdpSocketWithoutLocalAddressOrRemotePortCannotReceive) {
  CIpSocket s;
  ASSERT_EQ(s.OpenUdp(0, 0, 0, 0), 0);
  EXPECT_FALSE(s.GetPermissions() & kIpsoReceive);
  std::uint8_t in[16];
  // Here 0 means that receiving is not permitted, unlike on a TCP link, where it reports a closed
  // peer.
  EXPECT_EQ(s.Receive(in, sizeof in), 0);
  EXPECT_EQ(TosOf(s), 0);  // no destination port: no flow, no mark
}

TEST(CIpSocket2, OperationsOutsideTheSocketsRoleAreRefused) {
  CIpSocket never;
  EXPECT_FALSE(never.Close());
  EXPECT_EQ(never.GetPermissions(), kIpsoCreate);
  EXPECT_EQ(never.Send("x", 1), kSocketError);
  EXPECT_EQ(never.ConnectWithTimeout(), kSocketError);

  CIpSocket listener;
  ASSERT_EQ(listener.Listen(kLoopbackHost, 0), 0);
  EXPECT_EQ(listener.Send("x", 1), kSocketError);
  EXPECT_EQ(listener.Accept(), kInvalidSocket);  // nothing waiting
  CIpSocket nothing;
  EXPECT_FALSE(nothing.AttachAccepted(listener));

  CIpSocket udp;
  ASSERT_EQ(udp.OpenUdp(kLoopbackHost, 0, 0, 0), 0);
  EXPECT_FALSE(udp.Create(IpProtocol::Udp));  // already open
  EXPECT_EQ(udp.Send("x", 1), kSocketError);  // not connected: only SendTo
  EXPECT_EQ(udp.SendTo("x", 1, IpAddressRecord{}), kSocketError);
}

TEST(ResolveHostName, CopiesAddressesAndResolvesNames) {
  std::string result;
  EXPECT_EQ(ResolveHostName("192.168.7.9", &result), 0);
  EXPECT_EQ(result, "192.168.7.9");
  // A result of 0 does not prove that the text is a valid address: with a leading digit it is
  // copied as it stands.
  EXPECT_EQ(ResolveHostName("9not-a-name", &result), 0);  // starts with a digit: never looked up
  EXPECT_EQ(result, "9not-a-name");
  EXPECT_EQ(ResolveHostName("localhost", &result), 0);
  EXPECT_EQ(result, "127.0.0.1");
}

}  // namespace
}  // namespace orun
