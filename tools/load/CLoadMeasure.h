#pragma once
// What the load harness measures while the load is steady: marker
// latencies (datagram in to mixed datagram out), markers lost (sent in the
// stretch, times their listeners, less those heard), status answer times,
// and the stations' fates. The send time of each marker is
// kept per talker in a ring of kSendWindow frames.
//
// Threads: one per shard of the harness; each shard measures its own
// stations (whole groups, so every marker is sent and heard on the same
// thread). Once the shards have ended, the harness adds them up with Merge.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/load/CLatencyHistogram.h"

namespace orun {

class CLoadMeasure {
 public:
  static constexpr std::size_t kSendWindow = 1024;  // 5.12 s of 5 ms frames

  // Measures the stations firstStation .. firstStation + stations - 1.
  CLoadMeasure(int firstStation, int stations)
      : m_first(firstStation), m_sent(static_cast<std::size_t>(stations)) {}

  // The loop's time of the event being handled.
  void SetNow(std::uint64_t ns) { m_now = ns; }
  std::uint64_t Now() const { return m_now; }

  // The measured stretch: markers sent from Begin to EndSending count; the
  // loop goes on a little so the last of them can still be heard, then Finish.
  void Begin(std::uint64_t nowNs) {
    m_active = true;
    m_from = nowNs;
    m_until = UINT64_MAX;
    m_latency = {};
    m_status = {};
    m_expected = 0;
    m_garbled = 0;
    m_skippedBlocks = 0;
  }
  void EndSending(std::uint64_t nowNs) { m_until = nowNs; }
  void Finish() { m_active = false; }

  // A talker sent a marker that `listeners` stations should hear.
  void Sent(int talker, std::uint16_t marker, std::uint64_t nowNs, int listeners) {
    if (!Measures(talker)) return;
    Slot& slot = m_sent[static_cast<std::size_t>(talker - m_first)][marker % kSendWindow];
    slot.marker = marker;
    slot.ns = nowNs;
    if (m_active && InStretch(nowNs)) m_expected += static_cast<std::uint64_t>(listeners);
  }
  void Heard(int talker, std::uint16_t marker, std::uint64_t nowNs) {
    if (!m_active || !Measures(talker)) return;
    const Slot& slot = m_sent[static_cast<std::size_t>(talker - m_first)][marker % kSendWindow];
    if (slot.marker == marker && nowNs >= slot.ns && InStretch(slot.ns)) m_latency.Add(nowNs - slot.ns);
  }
  void Garbled(std::uint32_t count) { if (m_active) m_garbled += count; }
  void StatusAnswered(std::uint64_t latencyNs) { if (m_active) m_status.Add(latencyNs); }
  void Dropped() { ++m_dropped; }
  // The loop was so late that it sent these blocks of 5 ms for no station.
  void SkippedBlocks(std::uint64_t count) {
    if (m_active) m_skippedBlocks += count;
  }
  void Proven() { ++m_proven; }
  // Adds another shard's figures (not its send times): the latencies of both
  // in one histogram, so the percentiles are those of every marker.
  void Merge(const CLoadMeasure& other) {
    m_latency.Merge(other.m_latency);
    m_status.Merge(other.m_status);
    m_expected += other.m_expected;
    m_garbled += other.m_garbled;
    m_dropped += other.m_dropped;
    m_proven += other.m_proven;
    m_skippedBlocks += other.m_skippedBlocks;
  }

  const CLatencyHistogram& Latency() const { return m_latency; }
  const CLatencyHistogram& Status() const { return m_status; }
  // Markers sent in the stretch that no listener heard (each heard once per listener).
  std::uint64_t ExpectedCount() const { return m_expected; }
  std::uint64_t LostCount() const { return m_expected > m_latency.Count() ? m_expected - m_latency.Count() : 0; }
  std::uint64_t GarbledCount() const { return m_garbled; }
  int DroppedCount() const { return m_dropped; }
  int ProvenCount() const { return m_proven; }
  std::uint64_t SkippedBlockCount() const { return m_skippedBlocks; }

 private:
  struct Slot {
    std::uint16_t marker = 0;
    std::uint64_t ns = 0;
  };
  bool Measures(int talker) const {
    return talker >= m_first && static_cast<std::size_t>(talker - m_first) < m_sent.size();
  }

  int m_first = 0;
  std::vector<std::array<Slot, kSendWindow>> m_sent;
  CLatencyHistogram m_latency;
  CLatencyHistogram m_status;
  bool InStretch(std::uint64_t ns) const { return ns >= m_from && ns < m_until; }

  std::uint64_t m_expected = 0;
  std::uint64_t m_from = 0;
  std::uint64_t m_until = 0;
  std::uint64_t m_garbled = 0;
  std::uint64_t m_skippedBlocks = 0;
  int m_dropped = 0;
  int m_proven = 0;
  bool m_active = false;
  std::uint64_t m_now = 0;
};

}  // namespace orun
