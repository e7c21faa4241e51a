#pragma once
// Opus (libopus), mono, application VoIP, 20 or 5 ms frames. Opus has no
// 32000 Hz mode: a 32000 Hz stream is resampled to 48000 Hz inside this codec
// in both directions, and the wire carries ordinary 48 kHz Opus.
// Opus keeps no echo reference.
// Threads: see CAudioCodecBase.
#include <memory>
#include <vector>

#include "common/codec/CAudioCodecBase.h"
#include "common/codec/CAudioConversion.h"

struct OpusEncoder;
struct OpusDecoder;

namespace orun {

class COpusCodec : public CAudioCodecBase {
 public:
  explicit COpusCodec(std::uint16_t frameMs);
  ~COpusCodec() override;

  [[nodiscard]] bool InitializeEncoder() override;
  [[nodiscard]] bool InitializeDecoder() override;
  void EnableVbr(bool enable) override { m_vbr = enable; }
  void SetComplexity(std::int8_t offset) override { m_complexityOffset = offset; }
  void SetQuality(std::int8_t offset) override { m_qualityOffset = offset; }

  // The rate libopus runs at for this codec rate (48000 for 32000).
  static std::uint32_t OpusRateFor(std::uint32_t codecRateHz);
  int LookaheadSamples() const { return m_lookahead; }

 protected:
  int EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) override;
  std::size_t DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) override;
  bool KeepsEchoReference() const override { return false; }

 private:
  void DestroyEncoder();
  void DestroyDecoder();

  OpusEncoder* m_encoder = nullptr;
  OpusDecoder* m_decoder = nullptr;
  bool m_vbr = false;
  std::int8_t m_complexityOffset = 0;  // stored only: the complexity is always 10
  std::int8_t m_qualityOffset = 0;     // stored only
  int m_lookahead = 0;
  // Only for a codec rate without an Opus mode.
  std::uint32_t m_opusRateHz = 0;
  std::unique_ptr<CAudioConversion> m_toOpus;
  std::unique_ptr<CAudioConversion> m_fromOpus;
  std::vector<std::int16_t> m_opusFrame;  // encode side, at the Opus rate
  std::vector<std::int16_t> m_opusDecodeBuffer;  // decode side, at the Opus rate: two frames
};

}  // namespace orun
