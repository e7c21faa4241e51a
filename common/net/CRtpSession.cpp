/*
 * Carries one call's media over two UDP sockets and keeps its protocol state in the session
 * object. Open binds both sockets and draws fresh numbering; each send builds its header from that
 * numbering and then moves it on. ReceiveNext hands out datagrams from the burst FillBurst read,
 * fixes the peer on the first valid one and feeds the reception statistics, from which SendReport
 * later fills its report block. ServiceRtcp has to be called regularly to drain the control socket
 * and meet the report deadline, and Close sends a last report with the BYE while the sockets still
 * exist.
 */
#include "common/net/CRtpSession.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/base/BigEndian.h"

namespace orun {
namespace {

constexpr std::uint8_t kRtcpSenderReport = 200;
constexpr std::uint8_t kRtcpReceiverReport = 201;
constexpr std::uint8_t kRtcpSourceDescription = 202;
constexpr std::uint8_t kRtcpBye = 203;
constexpr std::uint32_t kNtpUnixOffsetSeconds = 2208988800u;  // 1900 to 1970

// Start values for SSRC, sequence and timestamp. If getrandom fails, the clock's nanoseconds,
// spread by a multiplier and cut to T's width, stand in, so Open does not fail for it.
template <typename T>
T RandomValue() {
  T value{};
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    value = static_cast<T>(static_cast<std::uint64_t>(now.tv_nsec) * 2654435761u);
  }
  return value;
}

// The record already holds address and port in network order, so nothing is swapped here.
sockaddr_in SocketAddress(const IpAddressRecord& record) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = record.addressNet;
  a.sin_port = record.portNet;
  return a;
}

// RTCP header word: version 2, count, type, length in 32-bit words minus one.
void PutRtcpHeader(std::uint8_t* p, int count, std::uint8_t type, int bytes) {
  // The count shares this byte with the version: one block gives 2 << 6 | 1 = 0x81. An 8-byte BYE
  // gets the length word 8 / 4 - 1 = 1.
  p[0] = static_cast<std::uint8_t>(kRtpVersion << 6 | count);
  p[1] = type;
  PutBe16(p + 2, static_cast<std::uint16_t>(bytes / 4 - 1));
}

// A compound RTCP packet (RFC 3550 A.2): version 2 throughout, a report
// first, no padding but in the last, lengths adding up to the datagram.
bool IsValidRtcp(const std::uint8_t* data, int length) {
  if (length < 8 || (data[0] & 0x20) != 0) return false;
  if (data[1] != kRtcpSenderReport && data[1] != kRtcpReceiverReport) return false;
  int offset = 0;
  while (offset + 4 <= length) {
    const std::uint8_t* p = data + offset;
    if ((p[0] >> 6) != kRtpVersion) return false;
    // Inverse of PutRtcpHeader: a length word of 12 means (12 + 1) * 4 = 52 bytes. The result is
    // at least 4, so the loop always advances.
    const int bytes = (GetBe16(p + 2) + 1) * 4;
    if (bytes > length - offset) return false;
    if ((p[0] & 0x20) != 0 && offset + bytes != length) return false;
    offset += bytes;
  }
  // One to three stray bytes after the last packet end the loop but fail here.
  return offset == length;
}

}  // namespace

// The slots point into this object's own buffers, so a session must not be copied or moved.
CRtpSession::CRtpSession() {
  for (int i = 0; i < kReceiveSlots; ++i) {
    m_slots[i].data = m_receiveBuffers[i];
    m_slots[i].capacity = kReceiveSlotBytes;
  }
}

CRtpSession::~CRtpSession() { Close(); }

void CRtpSession::Fail(const char* what, int errorNumber) {
  char reason[64];
  // GNU strerror_r: the text may live in its own storage rather than in reason.
  const char* text = strerror_r(errorNumber, reason, sizeof reason);
  std::snprintf(m_errorText, sizeof m_errorText, "%s: %s", what, text);
}

// Leaves *fd at -1 on failure. The socket is non-blocking, so a full send buffer makes sendto fail
// instead of stalling the caller's thread.
bool CRtpSession::OpenSocket(std::uint32_t addressHost, std::uint16_t port, int* fd) {
  *fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (*fd < 0) {
    Fail("socket", errno);
    return false;
  }
  const int bytes = kRtpSocketBufferBytes;
  const sockaddr_in local = SocketAddress(IpAddressRecord::FromHost(addressHost, port));
  // Both branches call Fail before the close below, which could change errno.
  if (setsockopt(*fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0 ||
      setsockopt(*fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) {
    Fail("buffer size", errno);
  } else if (bind(*fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    Fail(port == 0 ? "bind" : "bind to the port", errno);
  } else {
    return true;
  }
  ::close(*fd);
  *fd = -1;
  return false;
}

bool CRtpSession::Open(std::uint32_t localAddressHost, std::uint16_t portBase, std::uint32_t clockRateHz) {
  // Goes first, because the BYE of a session still open needs the old SSRC, destination and CNAME,
  // which are replaced below.
  Close();
  m_errorText[0] = '\0';
  // 0 would let the system choose the RTP port while RTCP went to port 1; 0xFFFF + 1 would wrap to
  // 0.
  if (portBase == 0 || portBase == 0xFFFF) {
    std::snprintf(m_errorText, sizeof m_errorText, "port base %u leaves no room for RTCP", portBase);
    return false;
  }
  if (!OpenSocket(localAddressHost, portBase, &m_rtpFd)) return false;
  if (!OpenSocket(localAddressHost, static_cast<std::uint16_t>(portBase + 1), &m_rtcpFd)) {
    ::close(m_rtpFd);
    // IsOpen looks at m_rtpFd alone, so it must not keep a closed descriptor.
    m_rtpFd = -1;
    return false;
  }
  m_clockRateHz = clockRateHz == 0 ? 8000 : clockRateHz;
  m_ssrc = RandomValue<std::uint32_t>();
  m_sequence = RandomValue<std::uint16_t>();
  m_timestamp = RandomValue<std::uint32_t>();
  // A destination set before Open is lost here: call SetDestination afterwards. The default
  // payload type, marker and increment survive a reopen.
  m_destination = {};
  m_source = {};
  m_invalidSeen = false;
  m_sentSinceReport = false;
  m_reportClockStarted = false;
  m_nextReportMs = 0;
  m_reception.Reset();
  m_counters = {};
  m_burstCount = m_burstIndex = 0;
  // At most 5 + 8 + 1 + 15 = 29 characters, which fits m_cname with its terminator.
  std::snprintf(m_cname, sizeof m_cname, "orun-%08x@%u.%u.%u.%u", m_ssrc, localAddressHost >> 24,
                localAddressHost >> 16 & 0xFF, localAddressHost >> 8 & 0xFF, localAddressHost & 0xFF);
  return true;
}

// Safe to repeat: Open leaves both sockets open or neither, so m_rtpFd stands for the pair.
void CRtpSession::Close() {
  if (m_rtpFd < 0) return;
  if (HasDestination()) SendReport(true);
  ::close(m_rtpFd);
  ::close(m_rtcpFd);
  m_rtpFd = m_rtcpFd = -1;
}

// Redirects sends and reports only. Once a source is latched, packets are still accepted from that
// source alone; before that, the first valid packet replaces this destination.
void CRtpSession::SetDestination(const IpAddressRecord& rtpDestination) { m_destination = rtpDestination; }

void CRtpSession::ClearDestination() { m_destination = {}; }

bool CRtpSession::SendPacket(const std::uint8_t* payload, int length) {
  return SendPacket(payload, length, m_defaultPayloadType, m_defaultMarker, m_defaultIncrement);
}

// Bad arguments or a closed session leave sequence and timestamp alone. A refusal by the socket
// still advances both, so the receiver sees a lost packet and later ones keep their place in time.
// With no destination both advance too and the result is true.
bool CRtpSession::SendPacket(const std::uint8_t* payload, int length, std::uint8_t payloadType, bool marker,
                             std::uint32_t timestampIncrement) {
  if (m_rtpFd < 0 || length < 0 || length > kRtpMaxPacketBytes - kRtpHeaderBytes || (length > 0 && !payload)) {
    ++m_counters.sendErrors;
    return false;
  }
  bool sent = true;
  if (HasDestination()) {
    WriteRtpHeader({marker, payloadType, m_sequence, m_timestamp, m_ssrc}, m_sendBuffer);
    if (length > 0) std::memcpy(m_sendBuffer + kRtpHeaderBytes, payload, static_cast<std::size_t>(length));
    const sockaddr_in to = SocketAddress(m_destination);
    ssize_t n;
    do {
      n = sendto(m_rtpFd, m_sendBuffer, static_cast<std::size_t>(kRtpHeaderBytes + length), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (n < 0 && errno == EINTR);
    sent = n == kRtpHeaderBytes + length;
    if (sent) {
      ++m_counters.packetsSent;
      m_counters.payloadBytesSent += static_cast<std::uint64_t>(length);
      // Makes the next report a sender report.
      m_sentSinceReport = true;
    } else {
      ++m_counters.sendErrors;
    }
  }
  ++m_sequence;
  m_timestamp += timestampIncrement;
  return sent;
}

bool CRtpSession::FillBurst() {
  m_burstIndex = 0;
  m_burstCount = 0;
  if (m_rtpFd < 0) return false;
  const int n = ReceiveDatagrams(m_rtpFd, m_slots, kReceiveSlots);
  if (n <= 0) return false;
  m_burstCount = n;
  // One clock read per burst: the packets of a burst arrived together as far as jitter can tell.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t us = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
  // Example: 2.02 s on the clock at 8000 Hz is 2,020,000 * 8000 / 1,000,000 = 16,160 units. The
  // cast wraps at 32 bits, as RTP timestamps do.
  m_burstArrival = static_cast<std::uint32_t>(us * m_clockRateHz / 1000000u);
  return true;
}

// Example: of 5 queued datagrams, all valid, five calls return one each, the sixth returns false
// without a system call and the seventh reads the socket. After 16, the seventeenth call reads
// again at once. When the result is false, out may hold remains of a dropped packet.
bool CRtpSession::ReceiveNext(ReceivedRtpPacket* out) {
  for (;;) {
    if (m_burstIndex >= m_burstCount) {
      // A burst that left slots free took all the socket held: this step
      // ends without asking it again, and the next step's call reads.
      if (m_burstCount != 0 && m_burstCount < kReceiveSlots) {
        m_burstCount = 0;
        m_burstIndex = 0;
        return false;
      }
      if (!FillBurst()) return false;
    }
    const ReceivedDatagram& d = m_slots[m_burstIndex++];
    // Checked before the latch below, so a malformed datagram cannot become the peer.
    if (d.truncated || !d.from.isInet ||
        !ReadRtpPacket(d.data, static_cast<int>(d.length), &out->packet)) {
      ++m_counters.invalidPackets;
      m_invalidSeen = true;
      continue;
    }
    out->from = d.from;
    out->firstPacket = false;
    if (!m_source.isInet) {
      out->firstPacket = true;
      // Copied before m_destination is overwritten, so the caller can see what was replaced.
      out->previousDestination = m_destination;
      m_source = d.from;
      m_destination = d.from;
    } else if (!(d.from == m_source)) {
      ++m_counters.foreignPackets;
      continue;
    }
    ++m_counters.packetsReceived;
    // Foreign packets never get here and cannot disturb the loss and jitter figures.
    m_reception.OnPacket(out->packet.ssrc, out->packet.sequence, out->packet.timestamp, m_burstArrival);
    return true;
  }
}

bool CRtpSession::TakeInvalidPacketSeen() {
  const bool seen = m_invalidSeen;
  m_invalidSeen = false;
  return seen;
}

void CRtpSession::ReceiveRtcp() {
  std::uint8_t buffer[kReceiveSlotBytes];
  for (;;) {
    sockaddr_in from{};
    socklen_t fromBytes = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when it was cut, which is
    // how the check below spots an oversized one.
    const ssize_t n = recvfrom(m_rtcpFd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from), &fromBytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The normal way out: the queue is empty (EAGAIN). Other errors end the pass too.
      return;
    }
    if (n > static_cast<ssize_t>(sizeof buffer) || !IsValidRtcp(buffer, static_cast<int>(n))) {
      ++m_counters.invalidPackets;
      m_invalidSeen = true;
    } else {
      ++m_counters.reportsReceived;
    }
  }
}

void CRtpSession::ServiceRtcp(std::uint64_t nowMs) {
  if (m_rtcpFd < 0) return;
  ReceiveRtcp();
  // The first call only starts the clock. Called first at 1000 ms, the session reports from 6000
  // ms on.
  if (!m_reportClockStarted) {
    m_reportClockStarted = true;
    m_nextReportMs = nowMs + kRtcpIntervalMs;
    return;
  }
  if (nowMs < m_nextReportMs) return;
  // Deadlines, not delays: a late pass does not shift the later reports.
  m_nextReportMs += kRtcpIntervalMs;
  // Due at 6000 and served at 6040, the next report is due at 11000. Served at 13000 instead,
  // 11000 has passed as well, so the next is 18000: missed reports are skipped, not sent in a
  // burst.
  if (m_nextReportMs <= nowMs) m_nextReportMs = nowMs + kRtcpIntervalMs;
  if (HasDestination()) SendReport(false);
}

// The caller checks that there is a destination. p moves past each part, so p - packet is the
// datagram's length: at most 52 for the report, 40 for the SDES and 8 for the BYE, well within
// kRtcpPacketBytes.
void CRtpSession::SendReport(bool bye) {
  std::uint8_t packet[kRtcpPacketBytes] = {};
  std::uint8_t* p = packet;
  const bool sender = m_sentSinceReport;
  const int blocks = m_reception.HasSource() ? 1 : 0;
  // 8 bytes of header and SSRC, 20 of sender information, 24 for each report block.
  const int reportBytes = 8 + (sender ? 20 : 0) + 24 * blocks;
  PutRtcpHeader(p, blocks, sender ? kRtcpSenderReport : kRtcpReceiverReport, reportBytes);
  PutBe32(p + 4, m_ssrc);
  p += 8;
  if (sender) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    PutBe32(p, static_cast<std::uint32_t>(wall.tv_sec) + kNtpUnixOffsetSeconds);
    // Nanoseconds as a fraction of 2^32: 500,000,000 becomes 0x80000000. The shifted value stays
    // below 2^62, so it cannot overflow.
    PutBe32(p + 4, static_cast<std::uint32_t>((static_cast<std::uint64_t>(wall.tv_nsec) << 32) / 1000000000u));
    PutBe32(p + 8, m_timestamp);
    PutBe32(p + 12, static_cast<std::uint32_t>(m_counters.packetsSent));
    PutBe32(p + 16, static_cast<std::uint32_t>(m_counters.payloadBytesSent));
    p += 20;
  }
  if (blocks) {
    std::int32_t cumulative = 0;
    std::uint8_t fraction = 0;
    m_reception.TakeLoss(&cumulative, &fraction);
    PutBe32(p, m_reception.Ssrc());
    // The fraction fills the top 8 bits and the signed total the low 24: 64 and 5 give 0x40000005,
    // and a total of -1 is masked to 0xFFFFFF.
    PutBe32(p + 4, static_cast<std::uint32_t>(fraction) << 24 | (static_cast<std::uint32_t>(cumulative) & 0xFFFFFF));
    PutBe32(p + 8, m_reception.ExtendedHighest());
    PutBe32(p + 12, m_reception.Jitter());
    // Last SR and its delay: zero, which RFC 3550 allows when none is kept.
    p += 24;
  }
  // SDES with the CNAME, padded with zeros to a word.
  const int cnameBytes = static_cast<int>(std::strlen(m_cname));
  // The 1 reserves the zero that ends the item list and the 3 rounds up: 29 characters give 43 / 4
  // * 4 = 40 bytes. The padding is zero because packet was cleared.
  const int sdesBytes = (8 + 2 + cnameBytes + 1 + 3) / 4 * 4;
  PutRtcpHeader(p, 1, kRtcpSourceDescription, sdesBytes);
  PutBe32(p + 4, m_ssrc);
  p[8] = 1;  // CNAME
  p[9] = static_cast<std::uint8_t>(cnameBytes);
  std::memcpy(p + 10, m_cname, static_cast<std::size_t>(cnameBytes));
  p += sdesBytes;
  if (bye) {
    PutRtcpHeader(p, 1, kRtcpBye, 8);
    PutBe32(p + 4, m_ssrc);
    p += 8;
  }
  // A copy, so that m_destination keeps the RTP port.
  IpAddressRecord destination = m_destination;
  destination.portNet = htons(static_cast<std::uint16_t>(destination.PortHost() + 1));  // RTCP beside RTP
  const sockaddr_in to = SocketAddress(destination);
  ssize_t n;
  do {
    n = sendto(m_rtcpFd, packet, static_cast<std::size_t>(p - packet), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (n < 0 && errno == EINTR);
  if (n == p - packet) {
    ++m_counters.reportsSent;
    // Cleared only after a successful send: a failed sender report is followed by another one at
    // the next deadline.
    m_sentSinceReport = false;
  } else {
    ++m_counters.sendErrors;
  }
}

}  // namespace orun
