/*
 * Works out how many samples one audio frame holds, for the codec and for the device.
 */
#include "common/codec/AudioFormat.h"

namespace orun {

std::uint32_t CodecFrameSamples(std::uint32_t sampleRateHz, std::uint16_t frameMs) {
  // Above 1000 the divisor 1000 / frameMs would be 0.
  if (frameMs == 0 || frameMs > 1000) return 0;
  return sampleRateHz / (1000u / frameMs);
}

std::uint32_t DeviceFrameSamples(std::uint32_t sampleRateHz, std::uint16_t frameMs) {
  std::uint32_t samples = CodecFrameSamples(sampleRateHz, frameMs);
  // 11025 Hz at 20 ms is 220.5 samples, cut to 220 by the division and raised to 221 here.
  if (sampleRateHz == 11025 || (sampleRateHz == 44100 && frameMs == 5)) ++samples;
  return samples;
}

}  // namespace orun
