#pragma once
// What the load harness measures while the load is steady: marker
// latencies (datagram in to mixed datagram out), markers lost, status
// answer times, and the stations' fates. The send time of each marker is
// kept per talker in a ring of kSendWindow frames.
//
// Threads: the harness's one thread.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/load/CLatencyHistogram.h"

namespace orun {

class CLoadMeasure {
 public:
  static constexpr std::size_t kSendWindow = 1024;  // 5.12 s of 5 ms frames

  explicit CLoadMeasure(int stations) : m_sent(static_cast<std::size_t>(stations)) {}

  // Starts the measured stretch: what was counted before is forgotten.
  // The loop's time of the event being handled.
  void SetNow(std::uint64_t ns) { m_now = ns; }
  std::uint64_t Now() const { return m_now; }

  void Begin() { m_active = true; m_latency = {}; m_status = {}; m_lost = 0; m_garbled = 0; }
  void End() { m_active = false; }

  void Sent(int talker, std::uint16_t marker, std::uint64_t nowNs) {
    Slot& slot = m_sent[static_cast<std::size_t>(talker)][marker % kSendWindow];
    slot.marker = marker;
    slot.ns = nowNs;
  }
  void Heard(int talker, std::uint16_t marker, std::uint64_t nowNs) {
    if (!m_active || talker < 0 || static_cast<std::size_t>(talker) >= m_sent.size()) return;
    const Slot& slot = m_sent[static_cast<std::size_t>(talker)][marker % kSendWindow];
    if (slot.marker == marker && nowNs >= slot.ns) m_latency.Add(nowNs - slot.ns);
  }
  void Lost(std::uint32_t count) { if (m_active) m_lost += count; }
  void Garbled(std::uint32_t count) { if (m_active) m_garbled += count; }
  void StatusAnswered(std::uint64_t latencyNs) { if (m_active) m_status.Add(latencyNs); }
  void Dropped() { ++m_dropped; }
  void Proven() { ++m_proven; }

  const CLatencyHistogram& Latency() const { return m_latency; }
  const CLatencyHistogram& Status() const { return m_status; }
  std::uint64_t LostCount() const { return m_lost; }
  std::uint64_t GarbledCount() const { return m_garbled; }
  int DroppedCount() const { return m_dropped; }
  int ProvenCount() const { return m_proven; }

 private:
  struct Slot {
    std::uint16_t marker = 0;
    std::uint64_t ns = 0;
  };
  std::vector<std::array<Slot, kSendWindow>> m_sent;
  CLatencyHistogram m_latency;
  CLatencyHistogram m_status;
  std::uint64_t m_lost = 0;
  std::uint64_t m_garbled = 0;
  int m_dropped = 0;
  int m_proven = 0;
  bool m_active = false;
  std::uint64_t m_now = 0;
};

}  // namespace orun
