/*
 * Turns running counters into the change since the previous call and keeps two sums beside the
 * ring, so the minute figure needs no loop over it. Feed expects one call per refresh, as each
 * call fills one slot.
 */
#include "overseer/CPacketLossHistory.h"

namespace orun {

double CPacketLossHistory::LossPercent(std::uint64_t lost, std::uint64_t packets) {
  const std::uint64_t all = lost + packets;
  return all == 0 ? 0.0 : static_cast<double>(lost) * 100.0 / static_cast<double>(all);
}

PacketLossFigures CPacketLossHistory::Feed(std::uint32_t bytes, std::uint32_t packets, std::uint32_t lost) {
  if (m_known && (bytes < m_bytes || packets < m_packets || lost < m_lost)) Clear();
  PacketLossFigures figures;
  const std::uint32_t packetDelta = m_known ? packets - m_packets : 0;
  const std::uint32_t lostDelta = m_known ? lost - m_lost : 0;
  if (m_known) figures.kbps = static_cast<double>(bytes - m_bytes) * 8.0 / 1000.0;
  figures.lastRefresh = LossPercent(lostDelta, packetDelta);
  // The overwritten slot leaves the sum as the new delta enters; unused slots hold 0, so a
  // part-filled ring needs no special case.
  m_sumPackets = m_sumPackets - m_ringPackets[m_position] + packetDelta;
  m_sumLost = m_sumLost - m_ringLost[m_position] + lostDelta;
  m_ringPackets[m_position] = packetDelta;
  m_ringLost[m_position] = lostDelta;
  m_position = (m_position + 1) % kRingSlots;
  figures.lastMinute = LossPercent(m_sumLost, m_sumPackets);
  figures.sinceLogin = LossPercent(lost, packets);
  m_known = true;
  m_bytes = bytes;
  m_packets = packets;
  m_lost = lost;
  return figures;
}

}  // namespace orun
