#pragma once
// One direction's packet loss as the statistics dialog shows it, from the
// cumulative received and lost counts it is given at each refresh (once a
// second): over the last refresh, over the last 60 refreshes (a minute at
// that pace) and since login. Deltas follow CounterDelta.
//
// A loss with nothing received is 100 % when packets were lost and 0 % only
// when none were: a total outage reads as one.
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>

namespace orun {

struct PacketLossFigures {
  double lastSecond = 0.0;  // percent
  double lastMinute = 0.0;
  double sinceLogin = 0.0;
};

// lost / (received + lost) in percent; see above for received 0.
double LossPercent(std::uint64_t received, std::uint64_t lost);

class CPacketLossWindow {
 public:
  static constexpr int kUpdates = 60;

  PacketLossFigures Update(std::uint32_t received, std::uint32_t lost);

 private:
  std::uint32_t m_previousReceived = 0;
  std::uint32_t m_previousLost = 0;
  std::array<std::uint32_t, kUpdates> m_received{};
  std::array<std::uint32_t, kUpdates> m_lost{};
  int m_position = 0;
  // Sums of the window's entries; 64 bits, so a minute's counts never wrap.
  std::uint64_t m_receivedSum = 0;
  std::uint64_t m_lostSum = 0;
};

}  // namespace orun
