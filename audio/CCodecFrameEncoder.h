/*
 * Forwards every frame-encoder call to one CAudioCodec and adds no state or checks, so the frame
 * sizes and the converted-byte count are whatever the codec reports at that moment.
 */
#pragma once
// The sending codec channel as the transmit path's frame encoder.
#include "audio/IAudioFrameEncoder.h"
#include "common/codec/CAudioCodec.h"

namespace orun {

class CCodecFrameEncoder final : public IAudioFrameEncoder {
 public:
  // Held by reference and not owned: the codec must outlive this encoder.
  explicit CCodecFrameEncoder(CAudioCodec& codec) : m_codec(codec) {}
  int Encode(const std::int16_t* samples, std::size_t count, std::uint8_t* output, std::size_t& length) override {
    return m_codec.Encode(samples, count, output, length);
  }
  std::uint32_t FrameBytes() const override { return m_codec.GetNativeFrameBytes(); }
  std::uint32_t FrameSamples() const override { return m_codec.GetNativeFrameSamples(); }
  std::uint32_t ConvertedBytes() const override { return m_codec.BytesEncoded(); }

 private:
  CAudioCodec& m_codec;
};

}  // namespace orun
