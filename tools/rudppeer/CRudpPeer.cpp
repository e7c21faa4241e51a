/*
 * Plays the far end of a reliable-UDP conversation on a loopback socket. Open binds the socket and
 * starts a thread in Run, which logs each datagram that holds a full header and, while answering
 * is on, passes it to Handle under the mutex. Handle moves the handshake and the sequence numbers
 * on and replies through Send; SendData uses the same numbers from the caller's thread, under the
 * same mutex. Nothing is sent twice by a timer here.
 */
#include "tools/rudppeer/CRudpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace orun::rudppeer {
namespace {

// One bit each, so they combine: START with ACK is 0x05, UP with ACK is 0x14.
constexpr std::uint8_t kStart = 0x01, kKill = 0x02, kAck = 0x04, kUp = 0x10, kData = 0x20, kNop = 0x40;

// When the datagram reached the socket, on NowMs's clock: the kernel stamps
// arrival on the wall clock, so a slow wake of this thread does not shift
// the times the tests bound.
std::uint64_t ArrivalMs(const msghdr& header, std::uint64_t now_ms) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&header), c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec arrived{};
    std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    // Worked out in nanoseconds, so a negative nanosecond difference is absorbed: 12 s + 3 ms less
    // 11 s + 998 ms is 5 ms ago, and a now_ms of 1000 gives 995.
    const std::int64_t ago_ms = (static_cast<std::int64_t>(wall.tv_sec - arrived.tv_sec) * 1000000000 +
                                 (wall.tv_nsec - arrived.tv_nsec)) / 1000000;
    // If the wall clock was set in between, the age can be negative or absurdly large; the present
    // time is used then.
    if (ago_ms >= 0 && static_cast<std::uint64_t>(ago_ms) <= now_ms) return now_ms - static_cast<std::uint64_t>(ago_ms);
  }
  return now_ms;
}

}  // namespace

CRudpPeer::~CRudpPeer() { Close(); }

std::uint64_t CRudpPeer::NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

bool CRudpPeer::Open(std::uint16_t port, std::uint8_t my_id, std::uint8_t my_service) {
  m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t size = sizeof address;
  // With port 0 the system picks the port, and getsockname tells which.
  if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(m_fd);
    m_fd = -1;
    return false;
  }
  // The result is ignored because ArrivalMs falls back to the present time without a stamp.
  const int on = 1;
  (void)::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  m_port = ntohs(address.sin_port);
  m_id = my_id;
  m_service = my_service;
  m_my_seq = static_cast<std::uint16_t>(NowMs() & 0x3FFF);
  m_stop = false;
  // Started last, since the thread uses the descriptor and the ids set above.
  m_thread = std::thread([this] { Run(); });
  return true;
}

void CRudpPeer::Close() {
  // The thread is joined before the descriptor is closed, so it never polls a closed or reused
  // one. A second call finds nothing left to do.
  if (m_thread.joinable()) {
    m_stop = true;
    m_thread.join();
  }
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

void CRudpPeer::Run() {
  std::uint8_t bytes[2048];
  while (!m_stop) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;  // 20 ms: only to see the stop flag
    sockaddr_in from{};
    iovec data{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(m_fd, &header, 0);
    // Covers a failed receive (-1) as well as anything shorter than the 8-byte header.
    if (n < 8) continue;
    // The numbers are big-endian: bytes 0x12 0x34 give 0x1234.
    LoggedMessage m{ArrivalMs(header, NowMs()), bytes[0], bytes[1], bytes[2], static_cast<std::uint16_t>(bytes[3] << 8 | bytes[4]),
                    static_cast<std::uint16_t>(bytes[5] << 8 | bytes[6]), bytes[7],
                    std::string(reinterpret_cast<char*>(bytes + 8), static_cast<std::size_t>(n - 8))};
    std::lock_guard<std::mutex> guard(m_mutex);
    m_log.push_back(m);
    m_peer_ip = from.sin_addr.s_addr;
    m_peer_port = from.sin_port;
    if (m_answering) Handle(m);
  }
}

// Under m_mutex.
void CRudpPeer::Handle(const LoggedMessage& m) {
  // A START is addressed to the service, as the sender does not know this side's id yet; later
  // messages must carry the id.
  if (m.flags == kStart && m.dest == m_service) {
    m_peer_id = m.src;
    m_their_seq = m.seqno;
    m_up = false;
    // A repeated START gets a new number too, so an UP/ACK for an earlier answer no longer matches
    // below.
    m_my_seq = static_cast<std::uint16_t>(m_my_seq + 1000);
    Send(kStart | kAck, m_my_seq);
    return;
  }
  if (m.dest != m_id || m.src != m_peer_id) return;
  if (m.flags == (kUp | kAck) && m.seqno == m_their_seq && m.ackno == m_my_seq) {
    m_up = true;
    return;
  }
  if (m.flags & kKill) {
    m_up = false;
    return;
  }
  if (m.flags & (kData | kNop)) {
    // The cast makes the number wrap: after 65535 comes 0. A duplicate or a gap is not stored.
    if (m.seqno == static_cast<std::uint16_t>(m_their_seq + 1)) {
      m_their_seq = m.seqno;
      if (m.flags & kData) m_received.push_back(m.payload);
    }
    // Send puts m_their_seq in the header, so after a gap this acknowledges the last in-order
    // number again.
    Send(kAck, m_my_seq);  // at once, in or out of order
  }
}

// Under m_mutex.
void CRudpPeer::Send(std::uint8_t flags, std::uint16_t seqno, const std::string& payload) {
  std::uint8_t bytes[2048] = {m_peer_id,
                              m_id,
                              flags,
                              static_cast<std::uint8_t>(seqno >> 8),
                              static_cast<std::uint8_t>(seqno),
                              static_cast<std::uint8_t>(m_their_seq >> 8),
                              static_cast<std::uint8_t>(m_their_seq),
                              3};
  payload.copy(reinterpret_cast<char*>(bytes + 8), payload.size());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = m_peer_ip;
  to.sin_port = m_peer_port;
  ::sendto(m_fd, bytes, 8 + payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

bool CRudpPeer::SendData(const std::string& payload) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // With the header, 1464 bytes make 1472, which fits Send's buffer. The check comes before the
  // increment, so a refused call uses up no number.
  if (!m_up || payload.empty() || payload.size() > 1464) return false;
  m_my_seq = static_cast<std::uint16_t>(m_my_seq + 1);
  Send(kData | kAck, m_my_seq, payload);
  return true;
}

std::vector<LoggedMessage> CRudpPeer::Log() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_log;
}

std::vector<std::string> CRudpPeer::Received() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_received;
}

}  // namespace orun::rudppeer
