#pragma once
// A bare TCP peer on 127.0.0.1 for black-box link tests: it sends exactly
// the bytes a test gives and reads exactly what the other side wrote, with
// no framing logic of its own. Either end can be this peer: Connect to a
// listening server, or Listen/AcceptOne for a client under test.
#include <cstdint>
#include <string>
#include <vector>

namespace orun::test {

class CRawTcpPeer {
 public:
  CRawTcpPeer() = default;
  ~CRawTcpPeer();
  CRawTcpPeer(const CRawTcpPeer&) = delete;
  CRawTcpPeer& operator=(const CRawTcpPeer&) = delete;

  // Connects to 127.0.0.1:port (blocking, up to 2 s), from fromHost (another
  // loopback address, as another machine would) when not 0. A receive
  // buffer size other than 0 is set before the connection, so a peer that
  // stops reading soon leaves the other side unable to send.
  bool Connect(std::uint16_t port, int receiveBufferBytes = 0, std::uint32_t fromHost = 0);
  // Listens on 127.0.0.1 with a system-chosen port; returns the port (0 on
  // failure). A receive buffer size other than 0 is the accepted link's, as
  // in Connect.
  std::uint16_t Listen(int receiveBufferBytes = 0);
  // Bytes received and not yet read.
  int PendingBytes() const;
  // Waits up to timeoutMs for one connection on the listening socket.
  bool AcceptOne(int timeoutMs);

  bool Send(const std::vector<std::uint8_t>& bytes);
  bool Send(const void* data, std::size_t bytes);
  // Exactly n bytes within timeoutMs, or what arrived before the time-out or close.
  std::vector<std::uint8_t> Receive(std::size_t n, int timeoutMs);
  // Everything that arrives within timeoutMs.
  std::vector<std::uint8_t> ReceiveFor(int timeoutMs);
  // True when the other side closed (or reset) the link within timeoutMs;
  // bytes that arrive first are discarded into *drained when given.
  bool WaitClosed(int timeoutMs, std::vector<std::uint8_t>* drained = nullptr);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }

 private:
  int m_fd = -1;
  int m_listenFd = -1;
};

// A framed control frame: marker, length, 0, id, parameter, payload, stop marker.
std::vector<std::uint8_t> Frame(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload = {});
// The legacy form: id, parameter, length (payload + 8), payload.
std::vector<std::uint8_t> LegacyFrame(std::uint16_t id, std::uint16_t parameter,
                                      const std::vector<std::uint8_t>& payload = {});
// Little-endian u32 values as bytes.
std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values);

}  // namespace orun::test
