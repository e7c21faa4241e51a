#pragma once
// The transmit path's view of its codec channel: one frame in, the encoded
// frame and the voice decision out. The filter hands it the codec channel
// (CCodecFrameEncoder); tests decide voice and silence themselves.
#include <cstddef>
#include <cstdint>

namespace orun {

class IAudioFrameEncoder {
 public:
  virtual ~IAudioFrameEncoder() = default;
  // samples: one frame; length: in, the output's capacity, out, the encoded
  // bytes (0: nothing encoded). 1 for voice, else 0.
  virtual int Encode(const std::int16_t* samples, std::size_t count, std::uint8_t* output, std::size_t& length) = 0;
  // Bytes of one frame of samples, and how many of them make one sample (2:
  // 16-bit samples; 1: a telephone line's 8-bit ones, which Encode takes as
  // they are, typed as the frame's bytes).
  virtual std::uint32_t FrameBytes() const = 0;
  virtual std::uint32_t FrameSamples() const { return FrameBytes() / 2; }
  // Bytes after sample-rate conversion so far.
  virtual std::uint32_t ConvertedBytes() const = 0;
};

}  // namespace orun
