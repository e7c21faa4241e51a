#pragma once
// Datagrams for the receive tests: PCM frames of 8 kHz, 20 ms, each frame's
// samples all equal to its packet id, so what reaches the ring or a device
// tells which packets were decoded in which order.
#include <cstdint>
#include <vector>

#include "common/net/AudioDatagram.h"

namespace orun::test {

inline constexpr std::uint32_t kPcmRateHz = 8000;
inline constexpr std::uint32_t kPcmFrameSamples = 160;

inline std::vector<std::uint8_t> PcmDatagram(const std::vector<std::uint16_t>& ids, std::uint16_t client = 7) {
  CAudioDatagramWriter writer(client);
  for (std::uint16_t id : ids) {
    std::vector<std::int16_t> frame(kPcmFrameSamples, static_cast<std::int16_t>(id));
    (void)writer.AddFrame(id, reinterpret_cast<const std::uint8_t*>(frame.data()),
                          static_cast<std::uint16_t>(frame.size() * 2));
  }
  const std::uint32_t length = writer.Finish();
  return {writer.Data(), writer.Data() + length};
}

// The frame values in order, one per run of kPcmFrameSamples equal samples.
inline std::vector<int> FrameValues(const std::vector<std::int16_t>& samples) {
  std::vector<int> values;
  for (std::size_t i = 0; i + kPcmFrameSamples <= samples.size(); i += kPcmFrameSamples) values.push_back(samples[i]);
  return values;
}

}  // namespace orun::test
