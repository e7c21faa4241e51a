/*
 * Runs IPv4 TCP and UDP sockets on the system's socket calls, with a permission word as the state
 * machine: a step tests the bits it needs, then sets those of the next step. OpenUdp, ConnectTcp
 * and Listen chain the building blocks (create, bind, then connect or listen) and close the socket
 * again when a later step fails. An incoming TCP link takes two calls, Accept on the listener and
 * then AttachAccepted on another object, which becomes the descriptor's owner. Receiving and
 * sending share one implementation each, which retries interrupted calls and returns negated error
 * numbers.
 */
#include "common/net/CIpSocket2.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/net/IpAddressText.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {

IpAddressRecord IpAddressRecord::FromHost(std::uint32_t addressHost, std::uint16_t portHost) {
  return {true, htonl(addressHost), htons(portHost)};
}
std::uint32_t IpAddressRecord::AddressHost() const { return ntohl(addressNet); }
std::uint16_t IpAddressRecord::PortHost() const { return ntohs(portNet); }

// Callers compare negated results with the header's constants, so these must equal the system's
// numbers. The second equality lets the code below test EAGAIN alone.
static_assert(kSocketErrorWouldBlock == EWOULDBLOCK && EWOULDBLOCK == EAGAIN);
static_assert(kSocketErrorMessageSize == EMSGSIZE);
static_assert(kSocketErrorBrokenPipe == EPIPE);

namespace {

sockaddr_in ToSockaddr(const IpAddressRecord& record) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = record.addressNet;
  a.sin_port = record.portNet;
  return a;
}

// A structure the system left zeroed has another family and gives an empty record, so isInet tells
// whether an address was really supplied.
IpAddressRecord FromSockaddr(const sockaddr_in& a) {
  if (a.sin_family != AF_INET) return {};
  return {true, a.sin_addr.s_addr, a.sin_port};
}

// Dotted-decimal text to a network-order address; INADDR_NONE for anything else.
std::uint32_t TextToAddressNet(const char* text) { return text != nullptr ? inet_addr(text) : INADDR_NONE; }

}  // namespace

CIpSocket2::~CIpSocket2() {
  if (IsOpen()) {
    TracePrint("WARNING: Closing socket from destructor");
    Close();
  }
  // A successful Close() has already reset this field, so the descriptor is not closed twice.
  if (m_acceptedSocket != kInvalidSocket) close(m_acceptedSocket);
}

// m_socket, m_acceptedSocket and m_lastBindError stay as they are. The permissions come along, so
// a caller that then installs a descriptor must set the bits for its new role, as AttachAccepted
// does.
void CIpSocket2::CopyFrom(const CIpSocket2& other) {
  if (this == &other) return;
  CopyQosFrom(other);
  m_local = other.m_local;
  m_remote = other.m_remote;
  m_lastSender = other.m_lastSender;
  m_permissions = other.m_permissions;
  m_receiveSize = other.m_receiveSize;
  m_sendSize = other.m_sendSize;
  m_protocol = other.m_protocol;
  m_isListener = other.m_isListener;
  m_protocolText = other.m_protocolText;
  m_connectTimeoutMs = other.m_connectTimeoutMs;
}

// Needs a closed object that holds kIpsoCreate. Success drops that bit and Close() gives it back,
// so the same object can be opened again after a close.
bool CIpSocket2::Create(IpProtocol protocol) {
  if (IsOpen() || !(m_permissions & kIpsoCreate) || protocol == IpProtocol::None) {
    TracePrint("ERROR: Create failed ... Socket not invalid (0x%x) or operation not allowed (0x%0x)",
               static_cast<unsigned>(m_socket), m_permissions);
    return false;
  }
  const bool tcp = protocol == IpProtocol::Tcp;
  // Both flags are set as the socket is made: no call on it can block, and a program started
  // through exec does not inherit it and keep its port busy.
  const int type = (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
  const int fd = socket(AF_INET, type, tcp ? IPPROTO_TCP : IPPROTO_UDP);
  if (fd < 0) {
    TracePrint("ERROR: Create failed (%d) ... Unable to create socket for specified type (%d) and protocol (%d)",
               errno, tcp ? SOCK_STREAM : SOCK_DGRAM, tcp ? IPPROTO_TCP : IPPROTO_UDP);
    return false;
  }
  m_socket = fd;
  m_protocol = protocol;
  m_isListener = false;
  m_protocolText = tcp ? "TCP" : "UDP";
  // Neither Send nor Receive is allowed yet; a later role step grants them. Only UDP may use
  // SendTo at once, since it needs no connection.
  m_permissions = kIpsoClose | kIpsoConnect | kIpsoBind | (tcp ? 0u : static_cast<std::uint32_t>(kIpsoSendTo));
  // Must come before connect or listen, because TCP settles its window scaling during the
  // handshake.
  SetReceiveBufferSize(tcp ? kTcpReceiveBufferBytes : kUdpReceiveBufferBytes);
  GetSendBufferSize(&m_sendSize);
  return true;
}

void CIpSocket2::SetLocalAddress(std::uint32_t addressHost, std::uint16_t port) {
  // INADDR_NONE is also what unreadable address text turns into. Clearing isInet makes a later
  // Bind refuse it instead of trying a wrong address.
  m_local = addressHost == INADDR_NONE ? IpAddressRecord{} : IpAddressRecord::FromHost(addressHost, port);
}

void CIpSocket2::SetRemoteAddress(std::uint32_t addressHost, std::uint16_t port) {
  m_remote = addressHost == INADDR_NONE ? IpAddressRecord{} : IpAddressRecord::FromHost(addressHost, port);
}

// Uses the address set by SetLocalAddress. On failure the socket stays open; the role functions
// close it through Fail.
bool CIpSocket2::Bind() {
  if (!IsOpen() || !(m_permissions & kIpsoBind) || !m_local.isInet) {
    TracePrint("ERROR: %s Bind failed ... Socket invalid or operation not allowed (0x%x) or !AF_INET",
               m_protocolText.c_str(), m_permissions);
    return false;
  }
  const sockaddr_in a = ToSockaddr(m_local);
  m_lastBindError = 0;
  if (bind(m_socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    // Close() leaves this field alone, so the reason can still be read after Fail has closed the
    // socket.
    m_lastBindError = errno;
    TracePrint("ERROR: %s Socket bind to %s:%u failed: %s", m_protocolText.c_str(), Ipv4ToText(a.sin_addr.s_addr).c_str(),
               ntohs(a.sin_port), std::strerror(errno));
    return false;
  }
  if (m_local.portNet == 0) ReadLocalAddress();  // learn the port the system chose
  // The bind bit goes, so a socket binds once, while close and traffic bits lie outside
  // kIpsoRoleBits and survive. For TCP, 0x302 after Create becomes 0x502.
  m_permissions = (m_permissions & ~kIpsoRoleBits) | kIpsoConnect | kIpsoListen;
  return true;
}

// Starts a non-blocking connect, waits until the socket turns writable, then asks the system for
// the outcome. The caller is held for up to m_connectTimeoutMs. A UDP connect only records the
// peer and normally finishes without the wait. On failure the socket is left open for the caller
// to close.
int CIpSocket2::ConnectWithTimeout() {
  if (!IsOpen() || !(m_permissions & kIpsoConnect) || !m_remote.isInet) {
    TracePrint("ERROR: Connect failed ... Socket not invalid (0x%x) or operation not allowed (0x%0x) or !AF_INET",
               static_cast<unsigned>(m_socket), m_permissions);
    return kSocketError;
  }
  const sockaddr_in a = ToSockaddr(m_remote);
  int result = connect(m_socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  // An interrupted connect goes on in the background, like one in progress.
  if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    // The deadline is fixed once, so signals cannot stretch the wait: with 2000 ms and an
    // interruption after 500, the next poll waits 1500.
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(m_connectTimeoutMs);
    pollfd p{m_socket, POLLOUT, 0};
    for (;;) {
      const std::uint64_t now = MonotonicMs();
      // The comparison keeps the unsigned subtraction from wrapping once the deadline has passed.
      // With 0 the poll still checks the socket once.
      const int waitMs = now >= deadline ? 0 : static_cast<int>(deadline - now);
      const int ready = poll(&p, 1, waitMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        TracePrint("ERROR: poll() failed while connecting (%d)", errno);
        return kSocketError;
      }
      if (ready == 0) {
        TracePrint("ERROR: %s Connect to %s:%u timed out after %d ms", m_protocolText.c_str(), Ipv4ToText(a.sin_addr.s_addr).c_str(),
                   ntohs(a.sin_port), m_connectTimeoutMs);
        return kSocketError;
      }
      break;
    }
    // Writable means only that the attempt has ended, well or badly; SO_ERROR holds which.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    // Puts the connection's own error where the trace below looks for it.
    errno = error;
    result = error == 0 ? 0 : -1;
  }
  if (result != 0) {
    TracePrint("ERROR: %s Connect to %s:%u failed: %s", m_protocolText.c_str(), Ipv4ToText(a.sin_addr.s_addr).c_str(),
               ntohs(a.sin_port), std::strerror(errno));
    return kSocketError;
  }
  MarkConnected();
  return 0;
}

void CIpSocket2::SendWithoutDelay() {
  // A control message is small and its answer awaited: held back until the
  // peer acknowledges the last one (Nagle), it meets the peer's delayed
  // acknowledgement and waits tens of milliseconds.
  const int on = 1;
  // A failure is only traced: the link still works, with more delay.
  if (setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
    TracePrint("ERROR: %s Socket failed to set TCP_NODELAY (%d)", m_protocolText.c_str(), errno);
}

// TCP loses every role bit, so 0x502 becomes 0x5000002. UDP keeps kIpsoConnect and can be pointed
// at another peer later, but loses SendTo: from here on it sends to the connected peer through
// Send.
void CIpSocket2::MarkConnected() {
  std::uint32_t p = m_permissions & ~kIpsoRoleBits & ~static_cast<std::uint32_t>(kIpsoSendTo);
  if (m_protocol == IpProtocol::Udp) p |= kIpsoConnect;
  m_permissions = p | kIpsoSend | kIpsoReceive;
}

// Does nothing for UDP, for a listener, or for a TCP socket that has not connected and so holds no
// traffic bits.
void CIpSocket2::Shutdown() {
  if (!IsOpen() || m_protocol != IpProtocol::Tcp || m_isListener) return;
  if (!(m_permissions & (kIpsoSend | kIpsoReceive))) return;
  const int how = (m_permissions & kIpsoSend) ? SHUT_RDWR : SHUT_RD;
  // A peer that already reset the link leaves nothing to shut down.
  if (shutdown(m_socket, how) != 0 && errno != ENOTCONN)
    TracePrint("ERROR: %s Socket shutdown failed: %d!", m_protocolText.c_str(), errno);
}

// The order matters. Shutdown() reads the permission bits, so it runs before they are reset, and
// RemoveFlow() runs before close(), after which the system may give the same descriptor number to
// another socket. The addresses, sizes and last bind error remain readable afterwards.
bool CIpSocket2::Close() {
  if (!IsOpen() || !(m_permissions & kIpsoClose)) {
    TracePrint("ERROR: Socket invalid (%d) or IPSO_CLOSE not supported: %d!", m_socket, m_permissions);
    return false;
  }
  Shutdown();
  m_permissions = kIpsoCreate;
  RemoveFlow();
  // close() releases the descriptor even when it reports an error; never retried.
  if (close(m_socket) != 0) TracePrint("ERROR: Socket close failed: %d!", errno);
  // An accepted connection that nobody took over ends with its listener.
  if (m_acceptedSocket != kInvalidSocket) close(m_acceptedSocket);
  m_socket = m_acceptedSocket = kInvalidSocket;
  m_protocol = IpProtocol::None;
  m_isListener = false;
  return true;
}

bool CIpSocket2::SetReceiveBufferSize(int bytes) {
  if (setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) {
    TracePrint("ERROR: %s Socket failed to set receive buffer size (%d)", m_protocolText.c_str(), errno);
    return false;
  }
  // This is the size asked for, which the system may adjust. It also caps how much a single
  // receive call requests.
  m_receiveSize = bytes;
  return true;
}

bool CIpSocket2::GetSendBufferSize(int* bytes) {
  socklen_t length = sizeof *bytes;
  if (bytes == nullptr || getsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, bytes, &length) != 0) {
    TracePrint("ERROR: %s Socket failed to get send buffer size (%d)", m_protocolText.c_str(), errno);
    return false;
  }
  return true;
}

// On failure m_local keeps its former value.
void CIpSocket2::ReadLocalAddress() {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    TracePrint("***ERROR***: Getsockname() failed ... Error Code: (0x%x)", static_cast<unsigned>(errno));
    return;
  }
  m_local = FromSockaddr(a);
}

// Closing restores kIpsoCreate, so the caller can retry on the same object. The test spares an
// already closed socket Close()'s error trace.
int CIpSocket2::Fail(int result) {
  if (IsOpen()) Close();
  return result;
}

// A local address of 0 means no bind, and the system picks the port on first use. A remote address
// and port that are both non-zero connect the socket; otherwise the destination is only stored.
int CIpSocket2::OpenUdp(std::uint32_t localAddressHost, std::uint16_t localPort, std::uint32_t remoteAddressHost,
                        std::uint16_t remotePort) {
  if (!Create(IpProtocol::Udp)) {
    TracePrint("ERROR: Failed to create the socket: %ld", static_cast<long>(m_socket));
    return 1;
  }
  // No SO_REUSEADDR: two audio sockets must never share a port by accident.
  if (localAddressHost != 0) {
    SetLocalAddress(localAddressHost, localPort);
    if (!Bind()) return Fail(1);
    // Bind() itself grants no traffic. Without this bit an unconnected socket would be refused by
    // ReceiveImpl.
    m_permissions |= kIpsoReceive;
  }
  // On a connected UDP socket the system delivers only datagrams from that peer.
  if (remoteAddressHost != 0 && remotePort != 0) {
    SetRemoteAddress(remoteAddressHost, remotePort);
    if (ConnectWithTimeout() != 0) {
      TracePrint("ERROR: %s Socket failed to connect (%d)", m_protocolText.c_str(), errno);
      return Fail(1);
    }
    AddSocketToFlow(m_socket, m_remote.addressNet, QosTrafficType::Voice);
  } else {
    // kIpsoSend is not granted on this path, so data goes out through SendTo with an explicit
    // address.
    SetRemoteAddress(remoteAddressHost, remotePort);  // the default destination, not connected
    if (remotePort != 0) AddSocketToFlow(m_socket, m_remote.addressNet, QosTrafficType::Voice);
  }
  return 0;
}

// Null or unreadable local text becomes 0xFFFFFFFF, which reads the same in both byte orders. It
// is not 0, so OpenUdp tries to bind, Bind() finds the cleared record, and the result is 1.
int CIpSocket2::OpenUdpText(const char* localText, std::uint16_t localPort, const char* remoteText,
                            std::uint16_t remotePort) {
  return OpenUdp(ntohl(TextToAddressNet(localText)), localPort, ntohl(TextToAddressNet(remoteText)), remotePort);
}

// A local address of 0 skips the bind and leaves address and port to the system. The traffic class
// and TCP_NODELAY are applied once the link is up.
int CIpSocket2::ConnectTcp(std::uint32_t localAddressHost, std::uint16_t localPort, std::uint32_t remoteAddressHost,
                           std::uint16_t remotePort) {
  if (!Create(IpProtocol::Tcp)) return 1;
  // No SO_REUSEADDR: only listeners need it, to restart on their port at once.
  if (localAddressHost != 0) {
    SetLocalAddress(localAddressHost, localPort);
    if (!Bind()) return Fail(1);
  }
  SetRemoteAddress(remoteAddressHost, remotePort);
  if (ConnectWithTimeout() != 0) return Fail(1);
  ReadLocalAddress();  // the address and port the system chose for this link
  AddSocketToFlow(m_socket, m_remote.addressNet, QosTrafficType::AudioVideo);
  SendWithoutDelay();
  return 0;
}

int CIpSocket2::Connect(const char* localText, std::uint16_t localPort, const char* remoteText,
                        std::uint16_t remotePort) {
  // Null or empty text means no particular local address, unlike in OpenUdpText. Other text that
  // cannot be read still makes the bind fail.
  const std::uint32_t local = localText != nullptr && *localText != '\0' ? ntohl(TextToAddressNet(localText)) : 0;
  return ConnectTcp(local, localPort, ntohl(TextToAddressNet(remoteText)), remotePort);
}

int CIpSocket2::Listen(std::uint32_t addressHost, std::uint16_t port) {
  if (!Create(IpProtocol::Tcp)) return 1;
  const int on = 1;
  // A restarted server must get its port back while old links linger in TIME_WAIT.
  if (setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    TracePrint("ERROR: %s Socket failed to set SO_REUSEADDR (%d)", m_protocolText.c_str(), errno);
  // Address 0 is bound here rather than skipped, which listens on all interfaces.
  SetLocalAddress(addressHost, port);
  if (!Bind()) return Fail(1);
  if (listen(m_socket, SOMAXCONN) != 0) {
    // The port can also turn out to be taken at this point, so the error is kept in the same field
    // as a failed bind.
    m_lastBindError = errno;
    TracePrint("ERROR: Socket listen failed: %d", errno);
    return Fail(1);
  }
  m_isListener = true;
  // Leaves close, accept and receive, 0x4000802 in all; connecting is no longer possible.
  m_permissions = (m_permissions & ~kIpsoRoleBits & ~static_cast<std::uint32_t>(kIpsoSendTo)) | kIpsoAccept |
                  kIpsoReceive;
  return 0;
}

// Returns at once when nobody is waiting, which is normal for a polled listener and therefore not
// traced.
int CIpSocket2::Accept() {
  if (!IsOpen() || !m_isListener || !(m_permissions & kIpsoAccept)) return kInvalidSocket;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  int fd;
  do {
    // Both flags are asked for again because the new descriptor does not take them from the
    // listener.
    fd = accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno != EAGAIN) TracePrint("Socket accept error: %d", errno);
    return kInvalidSocket;
  }
  m_acceptedSocket = fd;
  // The listener holds the peer's address only for the hand-over; AttachAccepted copies it from
  // here.
  m_remote = FromSockaddr(peer);
  // No further accept until the connection has been taken over.
  m_permissions = (m_permissions & ~kIpsoRoleBits) | kIpsoSend | kIpsoReceive | kIpsoClose;
  return fd;
}

// Call it on a closed object after the listener's Accept has succeeded. Ownership of the
// descriptor moves here and the listener regains its accept bit.
bool CIpSocket2::AttachAccepted(CIpSocket2& listener) {
  if (IsOpen() || listener.m_acceptedSocket == kInvalidSocket) {
    TracePrint("ERROR: No accepted connection to take over (socket %d, accepted %d)", m_socket,
               listener.m_acceptedSocket);
    return false;
  }
  // Comes first because it also copies the listener flag and permissions, which the next lines
  // replace.
  CopyFrom(listener);
  m_socket = listener.m_acceptedSocket;
  m_isListener = false;
  m_permissions = (listener.m_permissions & ~kIpsoRoleBits & ~static_cast<std::uint32_t>(kIpsoAccept)) | kIpsoSend |
                  kIpsoReceive | kIpsoClose;
  // From here one object owns the descriptor; otherwise closing the listener would cut this link.
  listener.m_acceptedSocket = kInvalidSocket;
  listener.m_permissions = (listener.m_permissions & ~static_cast<std::uint32_t>(kIpsoSend)) | kIpsoAccept;
  ReadLocalAddress();
  GetSendBufferSize(&m_sendSize);
  AddSocketToFlow(m_socket, m_remote.addressNet, QosTrafficType::AudioVideo);
  SendWithoutDelay();
  return true;
}

// When nothing is received, m_lastSender keeps the previous sender.
int CIpSocket2::Receive(void* buffer, int length, int flags) {
  return ReceiveImpl("Receive():", buffer, length, flags, &m_lastSender);
}

// Unlike Receive, a failed call clears m_lastSender and the caller's record, so an old sender is
// not mistaken for a new one. An oversized datagram still reports its sender.
int CIpSocket2::ReceiveFrom(void* buffer, int length, int flags, IpAddressRecord* from) {
  IpAddressRecord sender;
  const int result = ReceiveImpl("ReceiveFrom():", buffer, length, flags, &sender);
  m_lastSender = sender;
  if (from != nullptr) *from = sender;
  return result;
}

// A refused call returns 0, the same value as a closed TCP peer; the trace tells them apart.
int CIpSocket2::ReceiveImpl(const char* who, void* buffer, int length, int flags, IpAddressRecord* from) {
  if (!IsOpen() || !(m_permissions & kIpsoReceive) || buffer == nullptr || length <= 0) {
    TracePrint("%s  Invalid Socket (%d) or Invalid Operation (0x%x) or Invalid Buffer Ptr (%p) or Invlalid Packet "
               "Length (%d)",
               who, m_socket, m_permissions, buffer, length);
    return 0;
  }
  const int asked = length < m_receiveSize ? length : m_receiveSize;
  // On a datagram socket MSG_TRUNC makes recvfrom return the datagram's real
  // length, so an oversized one is seen instead of silently cut.
  const bool datagram = m_protocol == IpProtocol::Udp;
  sockaddr_in sender{};
  socklen_t senderLength = sizeof sender;
  ssize_t n;
  do {
    n = recvfrom(m_socket, buffer, static_cast<std::size_t>(asked), flags | (datagram ? MSG_TRUNC : 0),
                 reinterpret_cast<sockaddr*>(&sender), &senderLength);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -errno;
  // For a stream the system supplies no sender address, so the connected peer is reported.
  if (from != nullptr) *from = datagram ? FromSockaddr(sender) : m_remote;
  // With a 172-byte buffer and a 500-byte datagram, n is 500 and the result is -90. The buffer
  // then holds the first 172 bytes and the rest is gone.
  if (datagram && n > asked) {
    TracePrint("ERROR: %s Socket recvfrom() returned EMSGSIZE ... Bytes Received = %d, Buffer Length = %d, RCVBUF = %d",
               m_protocolText.c_str(), n > INT_MAX ? INT_MAX : static_cast<int>(n), length, m_receiveSize);
    return -kSocketErrorMessageSize;
  }
  return static_cast<int>(n);
}

// Refused calls return kSocketError without a trace.
int CIpSocket2::Send(const void* data, int length, int flags) {
  if (!IsOpen() || !(m_permissions & kIpsoSend) || !m_remote.isInet || data == nullptr || length <= 0)
    return kSocketError;
  return SendImpl(data, length, flags, nullptr);
}

// Works only on an unconnected UDP socket, as connecting removes kIpsoSendTo.
int CIpSocket2::SendTo(const void* data, int length, const IpAddressRecord& to, int flags) {
  if (!IsOpen() || !(m_permissions & kIpsoSendTo) || !to.isInet || data == nullptr || length <= 0)
    return kSocketError;
  return SendImpl(data, length, flags, &to);
}

int CIpSocket2::SendImpl(const void* data, int length, int flags, const IpAddressRecord* to) {
  // A stream is sent in pieces of at most the send buffer; a datagram is
  // never cut, since a cut datagram would arrive corrupted.
  const int asked = m_protocol == IpProtocol::Tcp && m_sendSize > 0 && length > m_sendSize ? m_sendSize : length;
  sockaddr_in a{};
  if (to != nullptr) a = ToSockaddr(*to);
  ssize_t n;
  do {
    n = to != nullptr ? sendto(m_socket, data, static_cast<std::size_t>(asked), flags | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a)
                      : send(m_socket, data, static_cast<std::size_t>(asked), flags | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // Saved first, since tracing may change errno. A full send buffer is ordinary for a
    // non-blocking socket and is not traced.
    const int error = errno;
    if (error != EAGAIN) TracePrint("Socket send error: %d", error);
    return -error;
  }
  // Compared with asked, not length, so the deliberate cut above is not reported.
  if (n < asked) TracePrint("Entire message not sent!!!");
  return static_cast<int>(n);
}

// An empty record reads as 0 through these four.
std::uint32_t CIpSocket2::GetRemoteAddress() const { return m_remote.AddressHost(); }
std::uint16_t CIpSocket2::GetRemotePort() const { return m_remote.PortHost(); }
std::uint32_t CIpSocket2::GetLocalAddress() const { return m_local.AddressHost(); }
std::uint16_t CIpSocket2::GetLocalPort() const { return m_local.PortHost(); }

}  // namespace orun
