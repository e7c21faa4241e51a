#pragma once
// Marker samples that let the harness time each talker's frame from the
// datagram it sent to the mixed datagram a listener receives. A talker owns
// one slot of its group; in every 5 ms block it speaks, the slot's four
// samples hold the frame's marker number and every other sample is 0. The
// mixer sums the talkers of a group, and as their slots never overlap, each
// marker comes out unchanged (at gain 0).
#include <cstddef>
#include <cstdint>

namespace orun {

inline constexpr int kMarkerSlots = 10;  // 40 samples: one 5 ms block at 8 kHz
inline constexpr int kMarkerSamples = 4;  // per slot
inline constexpr std::uint16_t kMaxMarker = 32767;

// blockSamples: samples of one 5 ms block (at least kMarkerSlots * kMarkerSamples).
// Writes the marker (1..kMaxMarker) into slot of every block of the frame and
// zeros elsewhere.
void WriteMarkerFrame(std::int16_t* frame, std::size_t samples, std::size_t blockSamples, int slot, std::uint16_t marker);

// Calls found(slot, marker) for each slot of each block whose four samples
// hold one marker; counts slots whose samples disagree (a garbled marker).
template <typename Found>
std::uint32_t ReadMarkerFrame(const std::int16_t* frame, std::size_t samples, std::size_t blockSamples, Found&& found) {
  std::uint32_t garbled = 0;
  for (std::size_t block = 0; block + blockSamples <= samples; block += blockSamples) {
    for (int slot = 0; slot < kMarkerSlots; ++slot) {
      const std::int16_t* at = frame + block + static_cast<std::size_t>(slot) * kMarkerSamples;
      if (at[0] == 0 && at[1] == 0 && at[2] == 0 && at[3] == 0) continue;
      if (at[0] <= 0 || at[1] != at[0] || at[2] != at[0] || at[3] != at[0]) {
        ++garbled;
        continue;
      }
      found(slot, static_cast<std::uint16_t>(at[0]));
    }
  }
  return garbled;
}

}  // namespace orun
