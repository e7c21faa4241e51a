#pragma once
// The codec channel of one audio stream: owns the codec chosen by codec
// number and, when the payload cipher is on, enciphers every encoded frame
// and deciphers every received one (AES counter mode, counter restarted for
// each frame, so the length never changes).
//
// Threads: set-up before the stream's threads start. Encode (and the encoder
// cipher) run on one thread, Decode (and the decoder cipher) on another;
// the two sides share no mutable state here. SetEncryption is set-up.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/codec/CAudioCodecBase.h"
#include "common/codec/CPayloadCipher.h"

namespace orun {

class CAudioCodec {
 public:
  // The most bytes of one encoded frame the channel deciphers.
  static constexpr std::size_t kMaxPayloadBytes = 4096;

  explicit CAudioCodec(int codecNumber);
  ~CAudioCodec();
  CAudioCodec(const CAudioCodec&) = delete;
  CAudioCodec& operator=(const CAudioCodec&) = delete;

  // Null only when the codec could not be made; the channel is then unusable.
  CAudioCodecBase* Codec() { return m_codec.get(); }
  bool IsUsable() const { return m_codec != nullptr; }
  int CodecNumber() const { return m_number; }

  // See CAudioCodecBase::Encode; the output is enciphered when the cipher is on.
  int Encode(const void* samples, std::size_t sampleCount, std::uint8_t* output, std::size_t& outputLength);
  // Crossbar's form: the count is in samples. A null payload is a lost frame.
  int Decode(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes, std::size_t& outputSamples);
  // The clients' form: the count is in bytes.
  int DecodeToBytes(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
                    std::size_t& outputBytes);

  // mode 0 off, 1 AES-128 (first 16 key bytes), any other AES-256. Without a
  // key the default payload key setting is used. False (traced) for a key
  // longer than 32 bytes, or shorter than the mode needs.
  [[nodiscard]] bool SetEncryption(std::uint8_t mode, const std::uint8_t* key, std::size_t keyLength);
  std::uint8_t EncryptionMode() const { return m_cipherMode; }
  // See CAudioCodecBase::EncoderSetupKey, with the codec number; 0 (never
  // shared) while the cipher is on: each session has its own key.
  std::uint64_t EncoderSetupKey() const;

  // Forwarders to the codec; see CAudioCodecBase.
  [[nodiscard]] bool SetNativeAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz);
  [[nodiscard]] bool SetCodecAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz);
  [[nodiscard]] bool InitializeEncoder();
  [[nodiscard]] bool InitializeDecoder();
  void EnableVbr(bool enable);
  void SetEncodesMixes(bool enable);
  void SetComplexity(std::int8_t offset);
  void SetQuality(std::int8_t offset);
  void SetSilenceSuppressionTime(std::uint16_t ms);
  void EnableEchoCancellation(bool enable, std::uint16_t tailMs = 0);
  void SetEchoReference(CAudioCodec* channel);
  void EnableVoiceActivityDetection(bool enable);
  void EnableAutomaticGainControl(bool enable, int level);
  void SetDecodeSideProcessing(bool enable);
  std::uint16_t GetFrameDuration() const;
  std::uint32_t GetNativeFrameSamples() const;
  // Kept in the channel: the send side reads it for every client each tick,
  // where the codec object's device format would cost a cache miss.
  std::uint32_t GetNativeFrameBytes() const { return m_nativeFrameBytes; }
  std::uint32_t BytesDecoded() const;
  std::uint32_t BytesEncoded() const;
  // See CAudioCodecBase::LargestEncodedFrameBytes (the cipher keeps the length).
  std::size_t LargestEncodedFrameBytes() const { return m_codec ? m_codec->LargestEncodedFrameBytes() : 0; }

 private:
  // Deciphers into m_deciphered and points payload there; false (traced)
  // when the payload is too long to decipher.
  bool Decipher(const std::uint8_t*& payload, std::size_t length);
  void KeepNativeFrameBytes();

  const int m_number;
  std::unique_ptr<CAudioCodecBase> m_codec;
  std::uint32_t m_nativeFrameBytes = 0;
  std::uint8_t m_cipherMode = 0;
  CPayloadCipher m_encipher;
  CPayloadCipher m_decipher;
  std::array<std::uint8_t, kMaxPayloadBytes> m_deciphered{};
};

}  // namespace orun
