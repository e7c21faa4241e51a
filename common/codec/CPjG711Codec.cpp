/*
 * Codes G.711 frames sample by sample with the law picked at construction. Parse cuts a packet
 * into frames, and Encode and Decode check their buffers before they touch them. No state passes
 * from one frame to the next.
 */
#include "common/codec/CPjG711Codec.h"

#include <spandsp.h>

namespace orun {

PjStatus CPjG711Codec::Modify(const PjCodecParam& param) {
  return param.clockRateHz == kClockRateHz ? kPjSuccess : kPjEClockRate;
}

PjStatus CPjG711Codec::Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) {
  // kFrameSamples is passed twice, as the bytes and as the samples of a frame, because G.711
  // spends one byte on each sample.
  return PjSplitFixedFrames(packet, size, kFrameSamples, timestamp, kFrameSamples, frameCount, frames);
}

PjStatus CPjG711Codec::Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  // Sizes are in bytes: 2 * 160 = 320 of samples in, 160 of G.711 out.
  if (PjStatus status = PjCheckOperation(input, 2 * kFrameSamples, outputCapacity, kFrameSamples)) return status;
  const auto* samples = static_cast<const std::int16_t*>(input.buffer);
  auto* bytes = static_cast<std::uint8_t*>(output.buffer);
  for (std::size_t i = 0; i < kFrameSamples; ++i) bytes[i] = m_law == Law::Mu ? linear_to_ulaw(samples[i]) : linear_to_alaw(samples[i]);
  output.size = kFrameSamples;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

PjStatus CPjG711Codec::Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  if (PjStatus status = PjCheckOperation(input, kFrameSamples, outputCapacity, 2 * kFrameSamples)) return status;
  const auto* bytes = static_cast<const std::uint8_t*>(input.buffer);
  auto* samples = static_cast<std::int16_t*>(output.buffer);
  for (std::size_t i = 0; i < kFrameSamples; ++i) samples[i] = m_law == Law::Mu ? ulaw_to_linear(bytes[i]) : alaw_to_linear(bytes[i]);
  output.size = 2 * kFrameSamples;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

}  // namespace orun
