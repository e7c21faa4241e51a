#pragma once
// What a receiver report block says about one source (RFC 3550 appendix A.1,
// A.3 and A.8): extended highest sequence, packets lost in all and since the
// last report, interarrival jitter.
#include <algorithm>
#include <cstdint>

namespace orun {

class RtpReceptionStatistics {
 public:
  void Reset() { *this = RtpReceptionStatistics(); }
  bool HasSource() const { return m_started; }
  std::uint32_t Ssrc() const { return m_ssrc; }

  // arrival: the time the packet came, in the source's timestamp units.
  void OnPacket(std::uint32_t ssrc, std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t arrival) {
    if (!m_started || ssrc != m_ssrc) {
      *this = RtpReceptionStatistics();
      m_started = true;
      m_ssrc = ssrc;
      m_baseSequence = sequence;
      m_highestSequence = sequence;
      m_transit = arrival - timestamp;
    } else {
      // Ahead of the highest by less than half the space: later (perhaps
      // wrapped); otherwise a late or repeated packet.
      const auto step = static_cast<std::uint16_t>(sequence - m_highestSequence);
      if (step != 0 && step < 0x8000) {
        if (sequence < m_highestSequence) m_cycles += 0x10000;
        m_highestSequence = sequence;
      }
    }
    // Jitter: the change of transit time between packets, smoothed over 16.
    const std::uint32_t transit = arrival - timestamp;
    const auto change = static_cast<std::int32_t>(transit - m_transit);
    m_transit = transit;
    const std::int64_t d = change < 0 ? -static_cast<std::int64_t>(change) : change;
    m_jitterTimes16 += d - ((m_jitterTimes16 + 8) >> 4);
    ++m_received;
  }

  std::uint32_t Jitter() const { return static_cast<std::uint32_t>(m_jitterTimes16 >> 4); }

  std::uint32_t ExtendedHighest() const { return m_cycles + m_highestSequence; }

  // Cumulative loss (24 bits, clamped) and the fraction lost since the
  // previous call, in 1/256 (RFC 3550 A.3); the call starts a new interval.
  void TakeLoss(std::int32_t* cumulative, std::uint8_t* fraction) {
    const std::int64_t expected = static_cast<std::int64_t>(ExtendedHighest()) - m_baseSequence + 1;
    std::int64_t lost = expected - static_cast<std::int64_t>(m_received);
    if (lost > 0x7FFFFF) lost = 0x7FFFFF;
    if (lost < -0x800000) lost = -0x800000;
    *cumulative = static_cast<std::int32_t>(lost);
    const std::int64_t expectedInterval = expected - m_expectedPrior;
    const std::int64_t lostInterval = expectedInterval - (static_cast<std::int64_t>(m_received) - m_receivedPrior);
    m_expectedPrior = expected;
    m_receivedPrior = static_cast<std::int64_t>(m_received);
    *fraction = (expectedInterval <= 0 || lostInterval <= 0)
                    ? 0
                    : static_cast<std::uint8_t>(std::min<std::int64_t>(255, (lostInterval << 8) / expectedInterval));
  }

 private:
  bool m_started = false;
  std::uint32_t m_ssrc = 0;
  std::uint16_t m_baseSequence = 0;
  std::uint16_t m_highestSequence = 0;
  std::uint32_t m_cycles = 0;
  std::uint64_t m_received = 0;
  std::int64_t m_expectedPrior = 0;
  std::int64_t m_receivedPrior = 0;
  std::uint32_t m_transit = 0;
  std::int64_t m_jitterTimes16 = 0;  // jitter x 16, so the smoothing keeps its fraction
};

}  // namespace orun
