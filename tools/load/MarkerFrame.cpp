/*
 * Silences the whole frame first, then writes one slot per whole block.
 */
#include "tools/load/MarkerFrame.h"

#include <algorithm>

namespace orun {

void WriteMarkerFrame(std::int16_t* frame, std::size_t samples, std::size_t blockSamples, int slot,
                      std::uint16_t marker) {
  std::fill(frame, frame + samples, std::int16_t{0});
  // A bad slot or too short a block leaves silence; this also keeps a zero blockSamples from
  // looping forever below.
  if (slot < 0 || slot >= kMarkerSlots || blockSamples < kMarkerSlots * kMarkerSamples) return;
  for (std::size_t block = 0; block + blockSamples <= samples; block += blockSamples)
    std::fill_n(frame + block + static_cast<std::size_t>(slot) * kMarkerSamples, kMarkerSamples,
                static_cast<std::int16_t>(marker));
}

}  // namespace orun
