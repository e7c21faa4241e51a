/*
 * Plays the client side of an RTSP session over a raw TCP connection and collects the RTP packets
 * that come back. Received bytes gather in m_in, whose front is either an interleaved media frame
 * or a text answer; Request sets frames that arrive ahead of its answer aside for ReadRtp. Connect
 * comes first, then Play, which runs DESCRIBE, SETUP and PLAY and keeps the session and base URL
 * for Teardown. With UDP transport the packets arrive on a separate socket instead.
 */
#include "tests/support/RawRtspViewer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace orun::test {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  // Clamped at 0 because poll takes a negative timeout as wait without end.
  return left < 0 ? 0 : static_cast<int>(left);
}

bool ParseRtp(const std::uint8_t* data, std::size_t size, RtpPacket& packet) {
  if (size < 12 || (data[0] >> 6) != 2) return false;
  // The low four bits count the 4-byte contributing sources after the fixed 12 bytes: a first byte
  // of 0x82 means version 2 with two sources, so the payload starts at 12 + 8 = 20.
  const std::size_t header = 12 + 4 * static_cast<std::size_t>(data[0] & 0x0F);
  if (size < header) return false;
  packet.marker = (data[1] & 0x80) != 0;
  packet.payloadType = data[1] & 0x7F;
  packet.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
  packet.timestamp = static_cast<std::uint32_t>(data[4]) << 24 | static_cast<std::uint32_t>(data[5]) << 16 |
                     static_cast<std::uint32_t>(data[6]) << 8 | data[7];
  packet.payload.assign(data + header, data + size);
  packet.arrival = Clock::now();
  return true;
}

// A UDP socket on 127.0.0.1 with a port of the system's choice.
int BoundUdp(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // The address was zeroed, so bind gets port 0 and the system chooses one; getsockname then reads
  // the choice back for the Transport header.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

CRawRtspViewer::~CRawRtspViewer() {
  for (const int fd : {m_rtpFd, m_rtcpFd}) {
    if (fd >= 0) close(fd);
  }
}

bool CRawRtspViewer::Connect(std::uint16_t port, int receiveBufferBytes) {
  return m_peer.Connect(port, receiveBufferBytes);
}

// Waits for at least one byte, then adds whatever else ReceiveFor(0) gives. False means no bytes
// came, which ends the caller's loop.
bool CRawRtspViewer::Fill(int timeoutMs) {
  const std::vector<std::uint8_t> bytes = m_peer.Receive(1, timeoutMs);
  if (bytes.empty()) return false;
  m_in.insert(m_in.end(), bytes.begin(), bytes.end());
  const std::vector<std::uint8_t> more = m_peer.ReceiveFor(0);
  m_in.insert(m_in.end(), more.begin(), more.end());
  return true;
}

// One interleaved frame at the front of the input ("$", channel, length).
bool CRawRtspViewer::TakeInterleaved() {
  if (m_in.size() < 4 || m_in[0] != '$') return false;
  // The length is big-endian and leaves out the 4-byte prefix: 0x05 0xDC is 1500, so the frame
  // takes 1504 bytes of input.
  const std::size_t length = static_cast<std::size_t>(m_in[2] << 8 | m_in[3]);
  if (m_in.size() < 4 + length) return false;
  RtpPacket packet;
  if (ParseRtp(m_in.data() + 4, length, packet)) {
    packet.channel = m_in[1];
    m_interleaved.push_back(std::move(packet));
  }
  // Removed even when it did not parse as RTP, so the next frame or answer starts at the front
  // again.
  m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(4 + length));
  return true;
}

RtspAnswer CRawRtspViewer::Request(const std::string& method, const std::string& url, const std::string& headers,
                                   int timeoutMs) {
  std::string request = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++m_cseq) + "\r\n";
  if (!m_session.empty()) request += "Session: " + m_session + "\r\n";
  request += headers + "\r\n";
  RtspAnswer answer;
  if (!m_peer.Send(request.data(), request.size())) return answer;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (TakeInterleaved()) {
    }
    const std::string text(m_in.begin(), m_in.end());
    const std::size_t headEnd = text.find("\r\n\r\n");
    // An input that still starts with '$' here is an incomplete frame; its payload could contain a
    // blank line, so it must not be searched for an answer.
    if (!m_in.empty() && m_in[0] != '$' && headEnd != std::string::npos) {
      std::size_t length = 0;
      std::size_t at = 0;
      std::size_t lineEnd = text.find("\r\n");
      if (text.rfind("RTSP/1.0 ", 0) == 0) answer.status = std::atoi(text.c_str() + 9);
      // headEnd is where the last header line ends, so after that line the next start is headEnd +
      // 2 and the loop stops.
      while ((at = lineEnd + 2) < headEnd) {
        lineEnd = text.find("\r\n", at);
        const std::string line = text.substr(at, lineEnd - at);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // Names are stored in lower case, so lookups work however the server spells them; a
        // repeated header keeps its last value.
        answer.headers[Lower(line.substr(0, colon))] = value;
      }
      if (answer.headers.count("content-length") != 0) length = std::stoul(answer.headers["content-length"]);
      if (text.size() >= headEnd + 4 + length) {
        answer.body = text.substr(headEnd + 4, length);
        answer.text = text.substr(0, headEnd + 4 + length);
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(headEnd + 4 + length));
        return answer;
      }
      // The body is not complete yet. The answer is cleared and parsed afresh once more bytes have
      // come, so a time-out does not return half of one.
      answer = RtspAnswer{};
    }
    if (!Fill(MsLeft(end))) return answer;
  }
}

bool CRawRtspViewer::Play(const std::string& url, Transport transport, std::string& error, int describeMs) {
  m_url = url;
  const RtspAnswer described = Request("DESCRIBE", url, "Accept: application/sdp\r\n", describeMs);
  if (described.status != 200) {
    error = "DESCRIBE: " + described.text;
    return false;
  }
  m_description = described.body;
  // The first medium's control: absolute, or relative to the Content-Base.
  const std::size_t at = m_description.find("a=control:", m_description.find("m="));
  std::string control = at == std::string::npos ? "" : m_description.substr(at + 10, m_description.find("\r\n", at) - at - 10);
  std::string base = described.headers.count("content-base") != 0 ? described.headers.at("content-base") : url + "/";
  if (control.rfind("rtsp://", 0) != 0) control = base + control;
  m_base = base;
  std::string transportHeader;
  if (transport == Transport::Udp) {
    std::uint16_t rtpPort = 0;
    std::uint16_t rtcpPort = 0;
    m_rtpFd = BoundUdp(rtpPort);
    m_rtcpFd = BoundUdp(rtcpPort);
    transportHeader = "Transport: RTP/AVP;unicast;client_port=" + std::to_string(rtpPort) + "-" +
                      std::to_string(rtcpPort) + "\r\n";
  } else {
    transportHeader = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
  }
  const RtspAnswer set = Request("SETUP", control, transportHeader);
  if (set.status != 200) {
    error = "SETUP: " + set.text;
    return false;
  }
  const std::string session = set.headers.count("session") != 0 ? set.headers.at("session") : "";
  // Parameters after the identifier are cut off: "1234;timeout=60" gives "1234". From here on
  // Request sends it with PLAY and TEARDOWN.
  m_session = session.substr(0, session.find(';'));
  const RtspAnswer played = Request("PLAY", base, "Range: npt=0.000-\r\n");
  if (played.status != 200) {
    error = "PLAY: " + played.text;
    return false;
  }
  return true;
}

RtspAnswer CRawRtspViewer::Teardown(int timeoutMs) { return Request("TEARDOWN", m_base, "", timeoutMs); }

void CRawRtspViewer::ReadUdp(int timeoutMs, std::vector<RtpPacket>& out, std::size_t atMost) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < atMost) {
    pollfd p{m_rtpFd, POLLIN, 0};
    // The deadline covers the whole call, so each packet leaves less time for the next; a time-out
    // or a poll error ends the read with what was collected.
    if (poll(&p, 1, MsLeft(end)) != 1) return;
    // Larger than any UDP payload, so no datagram is truncated.
    std::uint8_t datagram[65536];
    const ssize_t got = recv(m_rtpFd, datagram, sizeof datagram, 0);
    RtpPacket packet;
    if (got > 0 && ParseRtp(datagram, static_cast<std::size_t>(got), packet)) out.push_back(std::move(packet));
  }
}

std::vector<RtpPacket> CRawRtspViewer::ReadRtp(int timeoutMs, std::size_t atMost) {
  std::vector<RtpPacket> out;
  // An open RTP socket means that Play chose UDP; otherwise the media is interleaved in the RTSP
  // connection.
  if (m_rtpFd >= 0) {
    ReadUdp(timeoutMs, out, atMost);
    return out;
  }
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    while (TakeInterleaved()) {
    }
    for (RtpPacket& packet : m_interleaved) {
      // SETUP asked for channels 0-1, RTP on 0 and RTCP on 1. RTCP also carries version 2 and can
      // pass ParseRtp, so the channel decides.
      if (packet.channel == 0 && out.size() < atMost) out.push_back(std::move(packet));
    }
    m_interleaved.clear();
    // Checked after the buffered frames are drained, so a timeout of 0 still returns packets that
    // arrived during an earlier Request.
    if (out.size() >= atMost || MsLeft(end) == 0) return out;
    if (!Fill(MsLeft(end))) return out;
  }
}

}  // namespace orun::test
