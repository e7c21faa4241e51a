#pragma once
// One direction (send or receive) of one client's statistics history: the
// previous byte, packet and lost-packet counters and a 60-refresh ring of
// packet and lost deltas, giving the rate and the losses over the last
// refresh, the last 60 refreshes and since login.
//
// l lost of d + l packets is l / (d + l) x 100, 0 when both are 0. A counter
// that goes backwards (a reset, a reconnect) starts the history afresh.
//
// Threads: the user-interface thread only.
#include <array>
#include <cstdint>
#include <optional>

namespace orun {

struct PacketLossFigures {
  std::optional<double> kbps;  // nothing on the first refresh after a clear
  double lastRefresh = 0, lastMinute = 0, sinceLogin = 0;
};

class CPacketLossHistory {
 public:
  static constexpr int kRingSlots = 60;

  PacketLossFigures Feed(std::uint32_t bytes, std::uint32_t packets, std::uint32_t lost);
  void Clear() { *this = CPacketLossHistory(); }

  static double LossPercent(std::uint64_t lost, std::uint64_t packets);

 private:
  bool m_known = false;
  std::uint32_t m_bytes = 0, m_packets = 0, m_lost = 0;
  std::array<std::uint32_t, kRingSlots> m_ringPackets{}, m_ringLost{};
  std::uint64_t m_sumPackets = 0, m_sumLost = 0;
  int m_position = 0;
};

}  // namespace orun
