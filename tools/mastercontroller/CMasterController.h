#pragma once
// A Master Controller as a telephone interface sees it: one reliable-UDP
// peer on loopback that accepts the interface's link (service 193), sends
// scripted messages (id byte, then the big-endian body) and keeps every
// message the interface sends.
//
// Threads: the peer's receive thread fills the log; every method may be
// called from any thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/rudppeer/CRudpPeer.h"
#include "tools/rudppeer/PeerMessages.h"

namespace orun::mastercontroller {

using rudppeer::Bytes;

class CMasterController {
 public:
  static constexpr std::uint8_t kInterfaceService = 193;

  // Binds 127.0.0.1:port (0 any); false on failure.
  bool Open(std::uint16_t port) { return m_peer.Open(port, 1, kInterfaceService); }
  void Close() { m_peer.Close(); }
  std::uint16_t Port() const { return m_peer.Port(); }
  bool IsUp() const { return m_peer.IsUp(); }

  // Sends one message (id byte first); false while the link is not up.
  bool Send(const Bytes& message) { return m_peer.SendData(std::string(message.begin(), message.end())); }
  std::vector<Bytes> Received() const { return rudppeer::ReceivedMessages(m_peer); }
  std::optional<Bytes> WaitFor(const Bytes& prefix, std::size_t from = 0, int timeoutMs = 20000,
                               std::size_t* at = nullptr) const {
    return rudppeer::WaitForMessage(m_peer, prefix, from, timeoutMs, at);
  }

  // A dial-drop request: the line, then the text's codes ('>' seize, '?'
  // release, '=' pause, digits, '*' and '#').
  static Bytes DialDrop(std::uint16_t line, const char* text);
  // The name of an interface-to-controller message id ("" when unknown).
  static const char* MessageName(std::uint8_t id);

 private:
  rudppeer::CRudpPeer m_peer;
};

}  // namespace orun::mastercontroller
