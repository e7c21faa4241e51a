#pragma once
// Speex ("SPEEX") as a framework codec at 8000, 16000 or 32000 Hz, 20 ms
// frames, quality 8, through libspeex. A packet is one frame of any length
// up to kMaxFrameBytes.
#include <speex/speex_bits.h>

#include "common/codec/PjCodecFramework.h"

namespace orun {

class CPjSpeexCodec : public CPjCodec {
 public:
  static constexpr std::size_t kMaxFrameBytes = 2000;

  // Null for a rate without a Speex mode.
  static CPjSpeexCodec* Create(unsigned clockRateHz);
  ~CPjSpeexCodec() override;
  PjStatus Modify(const PjCodecParam& param) override;
  PjStatus Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) override;
  PjStatus Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;
  PjStatus Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;
  unsigned BitsPerSecond() const;

 private:
  CPjSpeexCodec() = default;
  unsigned m_clockRateHz = 0;
  std::size_t m_frameSamples = 0;
  void* m_encoder = nullptr;
  void* m_decoder = nullptr;
  SpeexBits m_encodeBits{};
  SpeexBits m_decodeBits{};
  bool m_bitsReady = false;
};

}  // namespace orun
