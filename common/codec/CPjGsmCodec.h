#pragma once
// GSM 06.10 full rate at 8000 Hz: 160 samples in a 33-byte frame, through
// libgsm. Encoder and decoder states are separate.
#include "common/codec/CPjFixedFrameCodec.h"

struct gsm_state;

namespace orun {

class CPjGsmCodec : public CPjFixedFrameCodec<8000, 160, 33> {
 public:
  static CPjGsmCodec* Create();
  ~CPjGsmCodec() override;

 protected:
  bool EncodeFrame(const std::int16_t* samples, std::uint8_t* frame) override;
  bool DecodeFrame(const std::uint8_t* frame, std::int16_t* samples) override;

 private:
  CPjGsmCodec() = default;
  gsm_state* m_encoder = nullptr;
  gsm_state* m_decoder = nullptr;
};

}  // namespace orun
