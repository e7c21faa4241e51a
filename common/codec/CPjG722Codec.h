#pragma once
// G.722 at 64 kbit/s, 16000 Hz, 20 ms frames of 320 samples in 160 bytes,
// through spandsp. Encoder and decoder states are separate, so the two
// directions may run on different threads.
#include "common/codec/PjCodecFramework.h"

struct g722_encode_state_s;
struct g722_decode_state_s;

namespace orun {

class CPjG722Codec : public CPjCodec {
 public:
  static constexpr unsigned kClockRateHz = 16000;
  static constexpr std::size_t kFrameSamples = 320;
  static constexpr std::size_t kFrameBytes = 160;

  // Null when spandsp cannot make its states.
  static CPjG722Codec* Create();
  ~CPjG722Codec() override;
  PjStatus Modify(const PjCodecParam& param) override;
  PjStatus Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) override;
  PjStatus Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;
  PjStatus Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;

 private:
  CPjG722Codec() = default;
  g722_encode_state_s* m_encoder = nullptr;
  g722_decode_state_s* m_decoder = nullptr;
};

}  // namespace orun
