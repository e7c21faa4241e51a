#pragma once
// The far end of an RTP call in tests: RTP and RTCP sockets on a pair of
// adjacent loopback ports, as a telephone has, sending the bytes a test gives
// and handing back what arrives.
#include <cstdint>
#include <functional>
#include <vector>

#include "common/net/CIpSocket2.h"

namespace orun::test {

// Calls tryOpen with free-looking ports until it manages to open on one and
// the port above (another process may take them meanwhile); false after 100 tries.
bool OpenOnFreePortPair(const std::function<bool(std::uint16_t)>& tryOpen);

class CRtpTestPeer {
 public:
  CRtpTestPeer();
  ~CRtpTestPeer();
  CRtpTestPeer(const CRtpTestPeer&) = delete;
  CRtpTestPeer& operator=(const CRtpTestPeer&) = delete;

  std::uint16_t Port() const { return m_port; }  // RTP; RTCP is one above
  IpAddressRecord Address() const;
  // From the RTP socket (or the RTCP one) to 127.0.0.1:toPort.
  void Send(std::uint16_t toPort, const std::vector<std::uint8_t>& bytes, bool fromRtcp = false) const;
  // The next datagram on the RTP (or RTCP) socket within timeoutMs; empty when none came.
  std::vector<std::uint8_t> Receive(int timeoutMs = 5000, bool rtcp = false) const;

 private:
  int m_rtp = -1;
  int m_rtcp = -1;
  std::uint16_t m_port = 0;
};

}  // namespace orun::test
