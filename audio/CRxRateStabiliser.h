#pragma once
// Keeps the receive jitter buffer from creeping up when the sender's clock
// runs faster than the sound card's: the fill is checked after the first
// second and then every 200 ms; from the sixth check in a row that finds more
// than the target plus one frame, each check drops one frame. A check at or
// below the limit starts the count again; a drop does not.
//
// Threads: the receive thread only.
#include <cstdint>

namespace orun {

class CRxRateStabiliser {
 public:
  static constexpr std::uint32_t kFirstCheckMs = 1000;
  static constexpr std::uint32_t kCheckMs = 200;
  static constexpr int kChecksBeforeDrop = 6;

  void Start(std::uint64_t nowMs);
  // Called for every received datagram. fillMs: what the ring holds;
  // limitMs: target plus one frame. True when this datagram's first
  // in-order frame is to be dropped.
  bool Check(std::uint64_t nowMs, std::uint32_t fillMs, std::uint32_t limitMs);
  std::uint32_t Drops() const { return m_drops; }

 private:
  std::uint64_t m_dueMs = 0;
  int m_overChecks = 0;
  std::uint32_t m_drops = 0;
};

}  // namespace orun
