#pragma once
// Speex (libspeex) in narrow, wide or ultra-wide band at 8000, 16000 or
// 32000 Hz, with the SpeexDSP echo canceller fed from the far-end ring.
// A run of all-zero frames is sent as the 6-byte silence frame from its
// second frame on. Also the base of the framework codecs and of uncompressed
// PCM, which use its echo canceller and gain control.
// Threads: see CAudioCodecBase; the far-end ring has its own lock.
#include <speex/speex_bits.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/codec/CAudioCodecBase.h"
#include "common/codec/CEchoReferenceRing.h"

struct SpeexEchoState_;

namespace orun {

constexpr std::array<std::uint8_t, 6> kSpeexSilenceFrame = {0x0E, 0x9D, 0x66, 0x00, 0x01, 0xEF};

class CSpeexAudioCodec : public CAudioCodecBase {
 public:
  explicit CSpeexAudioCodec(std::uint16_t frameMs);
  ~CSpeexAudioCodec() override;

  void StoreEchoReference(const std::int16_t* frame, std::size_t samples) override;
  void ResetEchoCanceller() override;
  [[nodiscard]] bool InitializeEncoder() override;
  [[nodiscard]] bool InitializeDecoder() override;
  void EnableVbr(bool enable) override { m_vbr = enable; }
  void SetComplexity(std::int8_t offset) override { m_complexityOffset = offset; }
  void SetQuality(std::int8_t offset) override { m_qualityOffset = offset; }

  // The encoder settings the offsets give (quality 1..10; complexity 0 = leave alone).
  static int QualityForOffset(std::int8_t offset);
  static int ComplexityForOffset(std::int8_t offset);
  // Filter length of the echo canceller: frame samples x (tail ms / 20), at least one frame.
  std::size_t EchoFilterSamples() const;
  const CEchoReferenceRing& EchoRing() const { return m_ring; }
  // Encoder state for tests: -1 when no encoder exists.
  int EncoderIntSetting(int request) const;

 protected:
  int EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) override;
  std::size_t DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) override;
  void ReportVadFailure(int sampleRateHz, int samples) override;

  // The encoder side's set-up shared with the framework codecs: clears the
  // started flag, resets the ring, (re)creates the echo canceller and the
  // gain control. createSpeexEncoder runs in between, before gain control.
  void PrepareEncoderSide();
  void PrepareDecoderSide();
  // Runs the echo canceller over frame when it has a far-end frame; returns
  // the frame to go on with (frame itself or the cancelled copy).
  std::int16_t* CancelEcho(std::int16_t* frame);

 private:
  bool CreateSpeexEncoder();
  void DestroyEncoder();
  void DestroyDecoder();

  std::int8_t m_qualityOffset = 0;
  std::int8_t m_complexityOffset = 0;
  bool m_vbr = false;
  SpeexBits m_encodeBits{};
  SpeexBits m_decodeBits{};
  void* m_encoder = nullptr;
  void* m_decoder = nullptr;
  SpeexEchoState_* m_echo = nullptr;
  bool m_previousSilent = false;
  std::vector<std::int16_t> m_echoOutput;  // one codec frame
  std::vector<std::int16_t> m_farEnd;      // one codec frame taken from the ring
  CEchoReferenceRing m_ring;
};

}  // namespace orun
