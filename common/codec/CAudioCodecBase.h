#pragma once
// The contract every codec of the system keeps, and the frame paths they all
// share: conversion between the device format and the codec format, the echo
// reference of decoded frames, automatic gain control and voice-activity
// detection. A codec adds only its coding step (EncodeFrame, DecodeFrame)
// and its own set-up.
//
// Frames cross the coding step at the codec rate, unless the codec offers
// another rate for a side (OfferEncodeRate, OfferDecodeRate) and nothing on
// that side needs the frame at the codec rate (gain control, voice activity,
// the echo reference): then the device side converts straight to or from the
// offered rate, one conversion (or none) instead of two. The byte counters
// still count codec-rate samples.
//
// Call order: SetCodecAudioFormat, then SetNativeAudioFormat (it may come
// again later and rebuilds the converters), then the options, then
// InitializeEncoder (sending) or InitializeDecoder (receiving), then one
// Encode or Decode per frame.
//
// Threads: set-up runs before the stream's threads start. Afterwards Encode
// runs on one thread and Decode on another (Crossbar's send and receive
// threads share one codec). Gain control and voice-activity detection belong
// to the side that runs them (decode side when decode-side processing is set,
// else encode side). The byte counters and the encoder-started flag are
// atomics; the echo ring of the Speex family has its own lock. Encode and
// Decode allocate nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/codec/AudioFormat.h"
#include "common/codec/CAudioConversion.h"
#include "common/codec/CGainControl.h"
#include "common/codec/CVoiceActivityDetector.h"

namespace orun {

class CAudioCodec;

class CAudioCodecBase {
 public:
  explicit CAudioCodecBase(std::uint16_t frameMs);
  virtual ~CAudioCodecBase();
  CAudioCodecBase(const CAudioCodecBase&) = delete;
  CAudioCodecBase& operator=(const CAudioCodecBase&) = delete;

  // One device frame of deviceSamples samples in; on return outputLength
  // (in: capacity of output) holds the encoded length, 0 when nothing was
  // encoded. Returns the voice-activity result: 1 voice, 0 silence or failure.
  int Encode(const void* deviceFrame, std::size_t deviceSamples, std::uint8_t* output, std::size_t& outputLength);
  // One encoded frame in (null: a lost frame); writes at most
  // outputCapacityBytes of device samples to output; outputSamples is the
  // count in samples. Returns the voice-activity result when decode-side
  // processing is set, else 1; 0 when nothing was decoded.
  int Decode(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
             std::size_t& outputSamples);
  // Decode with the count in bytes.
  int DecodeToBytes(const std::uint8_t* payload, std::size_t length, void* output, std::size_t outputCapacityBytes,
                    std::size_t& outputBytes);

  // A decoded codec-rate frame as echo reference; the Speex family keeps it.
  virtual void StoreEchoReference(const std::int16_t* frame, std::size_t samples);
  virtual void ResetEchoCanceller();
  // Create (again) the coder state; false (traced) when the coder cannot be
  // made, after which frames are not coded and give no output.
  [[nodiscard]] virtual bool InitializeEncoder() = 0;
  [[nodiscard]] virtual bool InitializeDecoder() = 0;
  virtual void EnableVbr(bool enable);
  // The encoder codes mixes of several sources (a server's listeners' mixes)
  // rather than one speaker; for the next InitializeEncoder. Only Opus uses it.
  virtual void SetEncodesMixes(bool enable);
  void SetSilenceSuppressionTime(std::uint16_t ms) { m_silenceSuppressionMs = ms; }
  virtual void SetComplexity(std::int8_t offset);
  virtual void SetQuality(std::int8_t offset);
  // Gain control and voice-activity detection on one codec-rate frame, in place.
  virtual int Preprocess(std::int16_t* frame);
  // Two encoders with the same key other than 0, fed the same frames since
  // the same InitializeEncoder, give the same bytes, so one encoding can
  // serve both streams (a server's listeners of one mix). 0: never shared,
  // for a codec whose coding step costs about what comparing its input
  // does, or an encode side whose processing keeps state of its own.
  virtual std::uint64_t EncoderSetupKey() const { return 0; }

  // Formats. False (traced) for a format the codec layer cannot carry.
  [[nodiscard]] bool SetNativeAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz);
  [[nodiscard]] bool SetCodecAudioFormat(std::uint16_t channels, std::uint16_t bytesPerSample, std::uint32_t sampleRateHz);
  const AudioFormat& NativeFormat() const { return m_device; }
  const AudioFormat& CodecFormat() const { return m_codec; }

  // Options; they take effect at the next InitializeEncoder/InitializeDecoder.
  void SetDecodeSideProcessing(bool enable) { m_decodeSideProcessing = enable; }
  void EnableVoiceActivityDetection(bool enable) { m_vadEnabled = enable; }
  // tailMs 0 keeps the current tail.
  void EnableEchoCancellation(bool enable, std::uint16_t tailMs);
  // The stored level is level - 5 for 5 ms frames.
  void EnableAutomaticGainControl(bool enable, int level);
  void SetEchoReference(CAudioCodec* channel) { m_echoReference = channel; }

  std::uint16_t FrameDurationMs() const { return m_frameMs; }
  std::uint32_t BytesDecoded() const { return m_bytesDecoded.load(std::memory_order_relaxed); }
  std::uint32_t BytesEncoded() const { return m_bytesEncoded.load(std::memory_order_relaxed); }
  bool IsEchoCancellationEnabled() const { return m_echoEnabled.load(std::memory_order_acquire); }
  std::uint16_t EchoTailMs() const { return m_echoTailMs; }
  bool IsGainControlEnabled() const { return m_gainEnabled; }
  int GainControlLevel() const { return m_gainLevel; }
  bool HasGainControl() const { return m_gain.Exists(); }
  bool IsDecodeSideProcessing() const { return m_decodeSideProcessing; }
  bool IsEncoderStarted() const { return m_encoderStarted.load(std::memory_order_acquire); }
  // The most bytes Encode writes for one frame, whatever capacity beyond it
  // it is given (its output is the same in any room of at least this many
  // bytes); 0 when the codec gives no such bound.
  virtual std::size_t LargestEncodedFrameBytes() const { return 0; }

 protected:
  // The coding step of Encode: frame is one codec-rate frame of
  // CodecFormat().frameSamples, which the step may change in place. Sets
  // outputLength (in: capacity). Returns the voice-activity result.
  virtual int EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) = 0;
  // The coding step of Decode: payload null means a lost frame. Writes at
  // most capacity samples to frame and returns how many; 0 ends the decode.
  virtual std::size_t DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame,
                                  std::size_t capacity) = 0;
  // Whether the decoded frame goes to StoreEchoReference (all but Opus).
  virtual bool KeepsEchoReference() const { return true; }
  // Whether EncodeFrame leaves its frame as it found it when no processing
  // takes the encode side's frames: Encode then hands it the caller's
  // frame where it would only copy it.
  virtual bool EncodeFrameOnlyReads() const { return false; }
  // The refusal of a frame by the voice-activity detector, traced once.
  virtual void ReportVadFailure(int sampleRateHz, int samples);

  // The part of EncoderSetupKey every codec shares: formats and frame
  // length, mixed with the codec's own settings; 0 while the encode side
  // runs gain control or voice activity.
  std::uint64_t EncoderKeyWith(std::uint64_t settings) const;
  // Preprocess on the encode side: 1 when decode-side processing is set.
  int PreprocessForEncode(std::int16_t* frame);
  // Creates the gain control when it is enabled.
  void SetUpGainControl();
  void DestroyGainControl() { m_gain.Destroy(); }
  CGainControl& GainControl() { return m_gain; }
  void ClearEncoderStarted() { m_encoderStarted.store(false, std::memory_order_release); }
  void ResetDecodeConverter();
  CAudioCodec* EchoReference() const { return m_echoReference; }
  // The most samples DecodeFrame may write: two frames at the decode rate.
  std::size_t DecodeCapacity() const { return m_decodeBuffer.size(); }
  // Set-up, from InitializeEncoder / InitializeDecoder once the options are
  // known: asks for frames at rateHz on that side. Returns the rate the
  // frames will come at: rateHz, or the codec rate when that side processes
  // them. Each touches only its own side's state.
  std::uint32_t OfferEncodeRate(std::uint32_t rateHz);
  std::uint32_t OfferDecodeRate(std::uint32_t rateHz);
  std::uint32_t EncodeRateHz() const { return m_encodeRateHz ? m_encodeRateHz : m_codec.sampleRateHz; }
  std::uint32_t DecodeRateHz() const { return m_decodeRateHz ? m_decodeRateHz : m_codec.sampleRateHz; }
  // Samples of one frame at rateHz.
  std::uint32_t FrameSamplesAt(std::uint32_t rateHz) const { return CodecFrameSamples(rateHz, m_frameMs); }

  // Options of the codec classes.
  bool m_vadEnabled = false;
  bool m_decodeSideProcessing = false;

 private:
  void RebuildEncodeSide();
  void RebuildDecodeSide();
  // Sets takenHz to what an offer of offeredHz gives a side (0: the codec
  // rate); true when that changed and the side must be rebuilt.
  bool TakeRate(std::uint32_t offeredHz, bool processes, std::uint32_t& takenHz, CAudioConversion* converter) const;
  // Whether gain control or voice activity (or the echo reference) takes this side's frames.
  bool EncodeSideProcesses() const { return !m_decodeSideProcessing && (m_gainEnabled || m_vadEnabled); }
  bool DecodeSideProcesses() const { return KeepsEchoReference() || (m_decodeSideProcessing && (m_gainEnabled || m_vadEnabled)); }
  // bytes of samples at rateHz, counted as the codec-rate samples they stand for.
  std::uint32_t CodecRateBytes(std::size_t bytes, std::uint32_t rateHz) const;

  // Each written by one side only (Decode's thread, Encode's thread), with
  // every frame: a plain load and store, not a locked add; any thread reads.
  static void AddToOwnCount(std::atomic<std::uint32_t>& count, std::uint32_t n) {
    count.store(count.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  std::atomic<std::uint32_t> m_bytesDecoded{0};
  std::atomic<std::uint32_t> m_bytesEncoded{0};
  CAudioCodec* m_echoReference = nullptr;
  std::atomic<bool> m_echoEnabled{false};
  std::uint16_t m_echoTailMs = 100;
  std::uint16_t m_silenceSuppressionMs = 500;  // kept for the settings; nothing reads it
  const std::uint16_t m_frameMs;
  AudioFormat m_device;
  AudioFormat m_codec;
  bool m_deviceFormatSet = false;
  // The rates the coding step takes and gives frames at; 0: the codec rate.
  std::uint32_t m_encodeRateHz = 0;
  std::uint32_t m_decodeRateHz = 0;
  std::uint32_t m_encodeFrameSamples = 0;  // one frame at the encode rate
  std::unique_ptr<CAudioConversion> m_encodeConverter;
  std::unique_ptr<CAudioConversion> m_decodeConverter;
  std::vector<std::int16_t> m_convertBuffer;  // encode side: one frame at the encode rate (with room to spare)
  std::vector<std::int16_t> m_decodeBuffer;   // decode side: up to two frames at the decode rate
  CVoiceActivityDetector m_vad;
  std::atomic<bool> m_encoderStarted{false};
  bool m_gainEnabled = false;
  std::int16_t m_gainLevel = 0;
  CGainControl m_gain;
};

}  // namespace orun
