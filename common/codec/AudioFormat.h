#pragma once
// The sample format of one side of a codec: the device side (what the sound
// card or mixer gives and takes) or the codec side (what the coder works on,
// always mono 16-bit).
#include <cstdint>

namespace orun {

struct AudioFormat {
  std::uint16_t channels = 1;
  std::uint16_t bytesPerSample = 2;  // 1 (unsigned, 128 is silence) or 2 (signed)
  std::uint32_t sampleRateHz = 8000;
  std::uint32_t frameSamples = 0;
};

// Samples in one frame: rate / (1000 / frame ms). The device side adds one
// sample at 11025 Hz, and at 44100 Hz with 5 ms frames, so that the converted
// frame still fills a whole codec frame.
std::uint32_t CodecFrameSamples(std::uint32_t sampleRateHz, std::uint16_t frameMs);
std::uint32_t DeviceFrameSamples(std::uint32_t sampleRateHz, std::uint16_t frameMs);

}  // namespace orun
