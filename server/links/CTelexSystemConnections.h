#pragma once
// Which remote matrices are connected, as the system connection set shows
// them (bit 32 + matrix number): a matrix reported talking is marked at once;
// one reported silent is unmarked only after 10 s of silence, so a short gap
// in the Trunk Master's reports does not flap the panels.
//
// Threads: under the trunking lock (the task thread reports, the trunking
// thread checks the delays); the set's bits are atomic words and its changed
// flag is raised with release after them.
#include <array>
#include <atomic>
#include <cstdint>

namespace orun {

class CBitSet;
class IClock;

class CTelexSystemConnections {
 public:
  static constexpr std::uint64_t kDisconnectDelayMs = 10000;
  static constexpr int kMatrices = 31;  // matrix numbers 0-30
  static constexpr int kFirstBit = 32;

  CTelexSystemConnections(CBitSet& systems, std::atomic<std::uint8_t>& changed, const IClock& clock)
      : m_systems(systems), m_changed(changed), m_clock(clock) {}

  void SetSystemTalking(int matrix, bool talking);
  // Each on-line pass: unmarks the matrices whose delay ran out.
  void CheckSystemDisconnectDelays();
  // Every matrix unmarked and every delay stopped (a definitive loss, the thread's end).
  void ClearAll();
  // Milliseconds until the first running delay ends (0: ended); none running: UINT64_MAX.
  std::uint64_t MsUntilNextDelayEnds() const;

 private:
  void Mark(int matrix, bool on);

  CBitSet& m_systems;
  std::atomic<std::uint8_t>& m_changed;
  const IClock& m_clock;
  std::array<bool, kMatrices> m_delayRunning{};
  std::array<std::uint64_t, kMatrices> m_delayStartMs{};
  bool m_delayPending = false;
};

}  // namespace orun
