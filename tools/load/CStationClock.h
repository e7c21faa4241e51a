#pragma once
// A station's frame clock, as its sound card would pace it: frame k is due
// at start + phase + k periods, each period off by the card's error in parts
// per million. Stations of one harness thread still each speak at their own
// moment and drift apart, as real panels do, instead of all in one burst on
// the server's clock.
//
// Threads: the owning station's.
#include <cstdint>

namespace orun {

// A spread of phases and clock errors by station index: the same each run.
std::uint64_t StationPhaseNs(int station, std::uint64_t periodNs);
// In -mostPpm .. mostPpm.
int StationClockPpm(int station, int mostPpm);

class CStationClock {
 public:
  void Start(std::uint64_t startNs, std::uint64_t phaseNs, std::uint64_t periodNs, int ppm);
  bool Started() const { return m_periodNs > 0; }
  // When frame k is due.
  std::uint64_t FrameNs(std::uint64_t frame) const;
  // How many frames came due by nowNs since the last call (they are taken).
  std::uint64_t TakeDue(std::uint64_t nowNs);

 private:
  std::uint64_t m_firstNs = 0;
  double m_periodNs = 0;
  std::uint64_t m_next = 0;  // the first frame not yet taken
};

}  // namespace orun
