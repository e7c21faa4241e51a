#pragma once
// The common body of a codec with one fixed frame: kFrameSamples 16-bit
// samples at kClockRate in kFrameBytes bytes. It checks the clock rate, splits
// packets into frames and checks every frame and buffer; a codec supplies only
// the coding of one frame.
#include <cstddef>
#include <cstdint>

#include "common/codec/PjCodecFramework.h"

namespace orun {

template <unsigned kClockRate, std::size_t kSamples, std::size_t kBytes>
class CPjFixedFrameCodec : public CPjCodec {
 public:
  static constexpr unsigned kClockRateHz = kClockRate;
  static constexpr std::size_t kFrameSamples = kSamples;
  static constexpr std::size_t kFrameBytes = kBytes;

  PjStatus Modify(const PjCodecParam& param) final {
    return param.clockRateHz == kClockRateHz ? kPjSuccess : kPjEClockRate;
  }

  PjStatus Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount,
                 PjFrame frames[]) final {
    return PjSplitFixedFrames(packet, size, kFrameBytes, timestamp, kFrameSamples, frameCount, frames);
  }

  PjStatus Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) final {
    if (PjStatus status = PjCheckOperation(input, 2 * kFrameSamples, outputCapacity, kFrameBytes)) return status;
    if (!EncodeFrame(static_cast<const std::int16_t*>(input.buffer), static_cast<std::uint8_t*>(output.buffer)))
      return kPjEFrameLength;
    output.size = kFrameBytes;
    output.timestamp = input.timestamp;
    return kPjSuccess;
  }

  PjStatus Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) final {
    if (PjStatus status = PjCheckOperation(input, kFrameBytes, outputCapacity, 2 * kFrameSamples)) return status;
    if (!DecodeFrame(static_cast<const std::uint8_t*>(input.buffer), static_cast<std::int16_t*>(output.buffer)))
      return kPjEDecode;
    output.size = 2 * kFrameSamples;
    output.timestamp = input.timestamp;
    return kPjSuccess;
  }

 protected:
  // One frame: kFrameSamples samples into kFrameBytes bytes, and back.
  virtual bool EncodeFrame(const std::int16_t* samples, std::uint8_t* frame) = 0;
  virtual bool DecodeFrame(const std::uint8_t* frame, std::int16_t* samples) = 0;
};

}  // namespace orun
