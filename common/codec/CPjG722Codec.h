#pragma once
// G.722 at 64 kbit/s, 16000 Hz, 20 ms frames of 320 samples in 160 bytes,
// through spandsp. Encoder and decoder states are separate, so the two
// directions may run on different threads.
#include "common/codec/CPjFixedFrameCodec.h"

struct g722_encode_state_s;
struct g722_decode_state_s;

namespace orun {

class CPjG722Codec : public CPjFixedFrameCodec<16000, 320, 160> {
 public:
  // Null when spandsp cannot make its states.
  static CPjG722Codec* Create();
  ~CPjG722Codec() override;

 protected:
  bool EncodeFrame(const std::int16_t* samples, std::uint8_t* frame) override;
  bool DecodeFrame(const std::uint8_t* frame, std::int16_t* samples) override;

 private:
  CPjG722Codec() = default;
  g722_encode_state_s* m_encoder = nullptr;
  g722_decode_state_s* m_decoder = nullptr;
};

}  // namespace orun
