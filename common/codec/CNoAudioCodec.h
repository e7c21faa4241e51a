#pragma once
// Uncompressed PCM: the codec-rate frame travels as 16-bit little-endian
// samples. A payload that is not exactly one frame is refused.
#include "common/codec/CSpeexAudioCodec.h"

namespace orun {

class CNoAudioCodec : public CSpeexAudioCodec {
 public:
  explicit CNoAudioCodec(std::uint16_t frameMs);

  [[nodiscard]] bool InitializeEncoder() override;
  [[nodiscard]] bool InitializeDecoder() override;
  std::size_t LargestEncodedFrameBytes() const override { return 2 * CodecFormat().frameSamples; }

 protected:
  int EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) override;
  std::size_t DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) override;
  // Its step copies the frame out; only gain control would change it.
  bool EncodeFrameOnlyReads() const override { return true; }
};

}  // namespace orun
