#pragma once
// GSM 06.10 full rate at 8000 Hz: 160 samples in a 33-byte frame, through
// libgsm. Encoder and decoder states are separate.
#include "common/codec/PjCodecFramework.h"

struct gsm_state;

namespace orun {

class CPjGsmCodec : public CPjCodec {
 public:
  static constexpr unsigned kClockRateHz = 8000;
  static constexpr std::size_t kFrameSamples = 160;
  static constexpr std::size_t kFrameBytes = 33;

  static CPjGsmCodec* Create();
  ~CPjGsmCodec() override;
  PjStatus Modify(const PjCodecParam& param) override;
  PjStatus Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) override;
  PjStatus Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;
  PjStatus Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) override;

 private:
  CPjGsmCodec() = default;
  gsm_state* m_encoder = nullptr;
  gsm_state* m_decoder = nullptr;
};

}  // namespace orun
