#pragma once
// A station's UDP audio socket for black-box tests of the server's audio
// path: it sends exactly the bytes a test gives to 127.0.0.1:port and hands
// back each datagram it receives, with no audio logic of its own.
#include <cstdint>
#include <vector>

#include "tests/support/Loopback.h"

namespace orun::test {

class CUdpTestPeer {
 public:
  // Bound to addressHost (host order) on a port the system chooses.
  explicit CUdpTestPeer(std::uint32_t addressHost = kLoopbackHost);
  ~CUdpTestPeer();
  CUdpTestPeer(const CUdpTestPeer&) = delete;
  CUdpTestPeer& operator=(const CUdpTestPeer&) = delete;

  // To 127.0.0.1:serverPort; a failed or short send fails the test.
  void SendTo(std::uint16_t serverPort, const std::vector<std::uint8_t>& bytes);
  // To addressHost:serverPort (host order).
  void SendTo(std::uint32_t addressHost, std::uint16_t serverPort, const std::vector<std::uint8_t>& bytes);
  // The next datagram within timeoutMs, empty when none came.
  std::vector<std::uint8_t> Receive(int timeoutMs);
  // Waits up to timeoutMs for a datagram of expectedBytes and sends reply
  // back to whoever sent it (any address); false when none came.
  bool AnswerNext(int timeoutMs, std::size_t expectedBytes, const std::vector<std::uint8_t>& reply);
  std::uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  std::uint16_t m_port = 0;
};

}  // namespace orun::test
