#pragma once
// An RTSP viewer written from the protocol alone, for tests of a server: its
// requests and answers as text, RTP received over UDP (a socket pair of its
// own) or interleaved on the connection, each packet with its header fields
// and arrival time. It reads only when asked, so a test can stall it.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/RawTcpPeer.h"

namespace orun::test {

struct RtspAnswer {
  int status = 0;  // 0: no answer
  std::map<std::string, std::string> headers;  // names lower-case
  std::string body;
  std::string text;  // the whole answer, for failure messages
};

struct RtpPacket {
  int channel = 0;  // interleaved channel, or 0 (RTP) / 1 (RTCP) over UDP
  bool marker = false;
  int payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::vector<std::uint8_t> payload;
  std::chrono::steady_clock::time_point arrival;
};

class CRawRtspViewer {
 public:
  enum class Transport { Udp, Interleaved };

  CRawRtspViewer() = default;
  ~CRawRtspViewer();
  CRawRtspViewer(const CRawRtspViewer&) = delete;
  CRawRtspViewer& operator=(const CRawRtspViewer&) = delete;

  // receiveBufferBytes: the connection's receive buffer (small for a viewer
  // that is to stall), 0 for the system's.
  bool Connect(std::uint16_t port, int receiveBufferBytes = 0);
  // One request; CSeq and Session are added. Interleaved data met before
  // the answer is kept for ReadRtp.
  RtspAnswer Request(const std::string& method, const std::string& url, const std::string& headers = "",
                     int timeoutMs = 5000);
  // DESCRIBE (answered within describeMs), SETUP of the first medium (its
  // control URL from the description) and PLAY; false with the answers in error.
  bool Play(const std::string& url, Transport transport, std::string& error, int describeMs = 5000);
  RtspAnswer Teardown(int timeoutMs = 5000);
  // RTP (channel 0 / the RTP socket) packets that come within timeoutMs.
  std::vector<RtpPacket> ReadRtp(int timeoutMs, std::size_t atMost = SIZE_MAX);
  CRawTcpPeer& Connection() { return m_peer; }
  const std::string& Description() const { return m_description; }

 private:
  bool Fill(int timeoutMs);
  bool TakeInterleaved();
  void ReadUdp(int timeoutMs, std::vector<RtpPacket>& out, std::size_t atMost);

  CRawTcpPeer m_peer;
  std::vector<std::uint8_t> m_in;  // bytes read from the connection, not yet parsed
  std::vector<RtpPacket> m_interleaved;
  std::string m_url;
  std::string m_base;  // the aggregate control URL
  std::string m_session;
  std::string m_description;
  int m_cseq = 0;
  int m_rtpFd = -1;
  int m_rtcpFd = -1;
};

}  // namespace orun::test
