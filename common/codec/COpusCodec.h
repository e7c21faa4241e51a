#pragma once
// Opus (libopus), mono, application VoIP, 20 or 5 ms frames. The encoder
// runs at the codec rate, or at 48000 Hz for a codec rate Opus has no mode
// for (32000 Hz): the wire always carries the stream an encoder at that rate
// makes. Any Opus stream decodes at any Opus rate, so the decoder runs at the
// device rate when that is an Opus rate. Frames reach the coder at its own
// rate through the base's one device-side conversion (none when the rates
// match); only when gain control or voice activity needs the codec-rate
// frame are they converted here between the codec rate and the coder's.
// Opus keeps no echo reference.
// Threads: see CAudioCodecBase.
#include <cstdlib>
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
  // Its packets are capped below any room the encoder is given.
  std::size_t LargestEncodedFrameBytes() const override;
  void EnableVbr(bool enable) override { m_vbr = enable; }
  // Mixes are coded with the music hint: Opus then keeps to its transform
  // layer, which codes a mixture of voices and tones as well as one voice,
  // where its speech layer (chosen by the voice application's prior and by
  // gappy mixes) took about five times the processor time for a 20 ms frame.
  // 5 ms frames have the transform layer only, and their bytes are the same.
  void SetEncodesMixes(bool enable) override { m_encodesMixes = enable; }
  void SetComplexity(std::int8_t offset) override { m_complexityOffset = offset; }
  void SetQuality(std::int8_t offset) override { m_qualityOffset = offset; }
  std::uint64_t EncoderSetupKey() const override;

  // The rate libopus runs at for this codec rate (48000 for 32000).
  static std::uint32_t OpusRateFor(std::uint32_t codecRateHz);
  // The settings every encoder of the system runs with.
  static void ApplyEncoderSettings(OpusEncoder* encoder, bool vbr);
  int LookaheadSamples() const { return m_lookahead; }

 protected:
  int EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) override;
  std::size_t DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) override;
  bool KeepsEchoReference() const override { return false; }

 private:
  struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
  };
  using StateMemory = std::unique_ptr<void, FreeMemory>;

  // Makes converter convert fromHz to toHz: kept, and reset, while the rates
  // stay (a re-initialisation allocates nothing); null when they match.
  static void KeepConverter(std::unique_ptr<CAudioConversion>& converter, std::uint32_t fromHz, std::uint32_t toHz);

  // The coder states live in memory kept across re-initialisations; null
  // pointers while no coder is usable.
  StateMemory m_encoderMemory;
  StateMemory m_decoderMemory;
  OpusEncoder* m_encoder = nullptr;
  OpusDecoder* m_decoder = nullptr;
  bool m_vbr = false;
  bool m_encodesMixes = false;
  std::int8_t m_complexityOffset = 0;  // stored only: the complexity is always 10
  std::int8_t m_qualityOffset = 0;     // stored only
  int m_lookahead = 0;
  int m_encoderFrameSamples = 0;  // one frame at the encoder's rate
  int m_decoderFrameSamples = 0;  // one frame at the decoder's rate
  // Only while frames cross at another rate than the coder's.
  std::unique_ptr<CAudioConversion> m_toOpus;
  std::unique_ptr<CAudioConversion> m_fromOpus;
  std::vector<std::int16_t> m_opusFrame;         // encode side, at the encoder's rate
  std::vector<std::int16_t> m_opusDecodeBuffer;  // decode side, at the decoder's rate: two frames
};

}  // namespace orun
