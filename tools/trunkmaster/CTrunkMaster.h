#pragma once
// A Trunk Master as a matrix sees it: one reliable-UDP peer on loopback that
// accepts the matrix's link (service 254), sends scripted messages (id byte,
// then the big-endian body) and keeps every message the matrix sends. Its
// own checksum and challenge arithmetic let tests and its user check the
// matrix's answers independently.
//
// Threads: the peer's receive thread fills the log; every method may be
// called from any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rudppeer/CRudpPeer.h"
#include "tools/rudppeer/PeerMessages.h"

namespace orun::trunkmaster {

using rudppeer::Bytes;
using rudppeer::ParseHex;
using rudppeer::ToHex;

class CTrunkMaster {
 public:
  static constexpr std::uint8_t kMatrixService = 254;

  // Binds 127.0.0.1:port (0 any); false on failure.
  bool Open(std::uint16_t port);
  void Close() { m_peer.Close(); }
  std::uint16_t Port() const { return m_peer.Port(); }
  bool IsUp() const { return m_peer.IsUp(); }
  // Silent: the link's datagrams go unanswered, as if the Trunk Master died.
  void SetAnswering(bool on) { m_peer.SetAnswering(on); }

  // Sends one message (id byte first); false while the link is not up.
  bool Send(const Bytes& message);
  // Every message the matrix sent, in order.
  std::vector<Bytes> Received() const;
  // The first message from index `from` on whose bytes start with prefix,
  // waiting up to timeoutMs; its index in *at.
  std::optional<Bytes> WaitFor(const Bytes& prefix, std::size_t from = 0, int timeoutMs = 20000,
                               std::size_t* at = nullptr) const;

  // The name of a matrix-to-Trunk-Master message id ("" when unknown).
  static const char* MessageName(std::uint8_t id);

  // The checksum of alpha records: CRC-16, polynomial 0xA001 reflected, bit by bit.
  static std::uint16_t AlphaCrc(std::uint16_t seed, const std::uint8_t* record, std::size_t length);
  // A function with blank alphas and both restrictions, as a matrix publishes it.
  static std::array<std::uint8_t, 36> BlankAlphaRecord();
  // The checksum of count blank records from the seed 0xE553.
  static std::uint16_t BlankBlockCrc(int count);

  // True when answer (id 25, body) answers the challenge bytes given the
  // matrix's talking bitmap, own name and the shared 256-character text.
  static bool VerifyChallengeAnswer(const Bytes& answer, const Bytes& challenge, const std::array<std::uint8_t, 4>& talking,
                                    const std::array<std::uint8_t, 4>& ownName, std::string_view text);

 private:
  rudppeer::CRudpPeer m_peer;
};

}  // namespace orun::trunkmaster
