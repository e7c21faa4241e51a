/*
 * Turns cumulative packet counts into loss percentages: each update takes the growth since the
 * previous one, puts it into a ring of 60 entries and keeps two running sums in step, so no update
 * has to add up the ring.
 */
#include "client/CPacketLossWindow.h"

#include "client/CounterDelta.h"

namespace orun {

double LossPercent(std::uint64_t received, std::uint64_t lost) {
  if (received == 0) return lost == 0 ? 0.0 : 100.0;
  return static_cast<double>(lost) / static_cast<double>(received + lost) * 100.0;
}

PacketLossFigures CPacketLossWindow::Update(std::uint32_t received, std::uint32_t lost) {
  const std::uint32_t receivedDelta = CounterDelta(received, m_previousReceived);
  const std::uint32_t lostDelta = CounterDelta(lost, m_previousLost);
  m_previousReceived = received;
  m_previousLost = lost;

  const auto slot = static_cast<std::size_t>(m_position);
  // The slot still holds the delta from 60 updates ago, which must leave the sum before it is
  // overwritten: sum 100, old 5, new 8 gives 103.
  m_receivedSum = m_receivedSum - m_received[slot] + receivedDelta;
  m_lostSum = m_lostSum - m_lost[slot] + lostDelta;
  m_received[slot] = receivedDelta;
  m_lost[slot] = lostDelta;
  m_position = (m_position + 1) % kUpdates;

  return {LossPercent(receivedDelta, lostDelta), LossPercent(m_receivedSum, m_lostSum), LossPercent(received, lost)};
}

}  // namespace orun
