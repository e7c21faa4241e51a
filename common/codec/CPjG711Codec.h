#pragma once
// G.711 mu-law ("PCMU") and A-law ("PCMA") at 8000 Hz, 20 ms frames of 160
// bytes, through spandsp's companding tables.
#include "common/codec/PjCodecFramework.h"

namespace orun {

class CPjG711Codec : public CPjCodec {
 public:
  enum class Law { Mu, A };
  static constexpr unsigned kClockRateHz = 8000;
  static constexpr std::size_t kFrameSamples = 160;

  explicit CPjG711Codec(Law law) : m_law(law) {}
  PjStatus Modify(const PjCodecParam& param) override;
  PjStatus Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) override;
  PjStatus Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;
  PjStatus Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;

 private:
  Law m_law;
};

}  // namespace orun
