/*
 * Codes and decodes Speex frames and supplies the echo and gain control steps that derived codecs
 * reuse. Played frames enter a ring through StoreEchoReference, and CancelEcho takes the oldest
 * one out for each captured frame before preprocessing and encoding. PrepareEncoderSide and
 * PrepareDecoderSide rebuild this shared processing, so they run at the start of each
 * initialisation. The m_decodeSideProcessing flag decides which side owns the gain control.
 */
#include "common/codec/CSpeexAudioCodec.h"

#include <speex/speex.h>
#include <speex/speex_echo.h>

#include <algorithm>
#include <cstring>

#include "common/codec/CAudioCodec.h"
#include "common/codec/SpeexMode.h"
#include "common/log/Trace.h"

namespace orun {
namespace {
// Bigger payloads would make libspeex grow its bit buffer on the audio thread.
constexpr std::size_t kMaxPayloadBytes = 2000;
constexpr int kBaseQuality = 8;
constexpr int kBaseComplexity = 2;
}  // namespace

CSpeexAudioCodec::CSpeexAudioCodec(std::uint16_t frameMs) : CAudioCodecBase(frameMs) {
  // Both bit buffers live as long as the object, so re-initialising a coder leaves them alone and
  // the destructor can release them unconditionally.
  speex_bits_init(&m_encodeBits);
  speex_bits_init(&m_decodeBits);
}

CSpeexAudioCodec::~CSpeexAudioCodec() {
  DestroyEncoder();
  DestroyDecoder();
  if (m_echo) speex_echo_state_destroy(m_echo);
  speex_bits_destroy(&m_encodeBits);
  speex_bits_destroy(&m_decodeBits);
}

// Offset 0 gives 8, +5 gives 13 and is cut to 10, and -9 gives -1 and is raised to 1.
int CSpeexAudioCodec::QualityForOffset(std::int8_t offset) { return std::clamp(kBaseQuality + offset, 1, 10); }

int CSpeexAudioCodec::ComplexityForOffset(std::int8_t offset) {
  // 0 stands for "leave the library's default", which is why CreateSpeexEncoder skips the setting
  // then. Otherwise +3 gives 5, and -4 gives -2, raised to 1.
  return offset == 0 ? 0 : std::clamp(kBaseComplexity + offset, 1, 10);
}

std::size_t CSpeexAudioCodec::EchoFilterSamples() const {
  // The tail counts in whole 20 ms steps, at least one: with 320-sample frames, 130 ms gives 6
  // steps and 1920 samples, and 10 ms gives 320.
  return CodecFormat().frameSamples * std::max(1, EchoTailMs() / 20);
}

void CSpeexAudioCodec::DestroyEncoder() {
  if (m_encoder) speex_encoder_destroy(m_encoder);
  // The cleared pointer makes a second call harmless and makes EncodeFrame return 0 until a new
  // encoder exists.
  m_encoder = nullptr;
}

void CSpeexAudioCodec::DestroyDecoder() {
  if (m_decoder) speex_decoder_destroy(m_decoder);
  m_decoder = nullptr;
}

// Drops only the queued far-end frames; the canceller's adapted filter stays as it is.
void CSpeexAudioCodec::ResetEchoCanceller() { m_ring.Reset(); }

void CSpeexAudioCodec::StoreEchoReference(const std::int16_t* frame, std::size_t samples) {
  if (!IsEchoCancellationEnabled()) return;
  if (CAudioCodec* reference = EchoReference()) {
    // With a reference channel set, the frame goes to that channel's codec and never into this
    // ring. The test against this stops a codec that refers to itself from calling itself without
    // end.
    if (CAudioCodecBase* codec = reference->Codec(); codec && codec != this) codec->StoreEchoReference(frame, samples);
    return;
  }
  // Until encoding starts nothing takes frames out, and the ring would fill with stale audio.
  if (!IsEncoderStarted()) return;
  m_ring.Store(frame, samples);
}

void CSpeexAudioCodec::PrepareEncoderSide() {
  // The flag is cleared before the ring is touched, so that StoreEchoReference stops adding frames
  // while the ring is reset and allocated.
  ClearEncoderStarted();
  ResetEchoCanceller();
  // Gain control owned by the encode side may have the old echo state attached, so it goes before
  // that state is destroyed below.
  if (!m_decodeSideProcessing) DestroyGainControl();
  const std::size_t frameSamples = CodecFormat().frameSamples;
  if (IsEchoCancellationEnabled()) {
    if (m_echo) speex_echo_state_destroy(m_echo);
    m_echo = speex_echo_state_init(static_cast<int>(frameSamples), static_cast<int>(EchoFilterSamples()));
    if (m_echo) {
      int rate = static_cast<int>(CodecFormat().sampleRateHz);
      speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    } else {
      // This does not fail the initialisation: CancelEcho sees the null state and passes frames
      // through unchanged.
      TracePrint("ERROR: CSpeexAudioCodec::InitializeEncoder: speex_echo_state_init failed");
    }
    m_echoOutput.assign(frameSamples, 0);
    m_farEnd.assign(frameSamples, 0);
    m_ring.Allocate();
  }
}

bool CSpeexAudioCodec::CreateSpeexEncoder() {
  DestroyEncoder();
  const SpeexMode* mode = SpeexModeForRate(CodecFormat().sampleRateHz);
  if (!mode) {
    TracePrint("ERROR: CSpeexAudioCodec::InitializeEncoder: no Speex mode for %d Hz", static_cast<int>(CodecFormat().sampleRateHz));
    return false;
  }
  m_encoder = speex_encoder_init(mode);
  if (!m_encoder) {
    TracePrint("ERROR: CSpeexAudioCodec::InitializeEncoder: speex_encoder_init failed");
    return false;
  }
  int value = static_cast<int>(CodecFormat().sampleRateHz);
  speex_encoder_ctl(m_encoder, SPEEX_SET_SAMPLING_RATE, &value);
  // Discontinuous transmission stays off; EncodeFrame has its own short cut for repeated silence.
  value = 0;
  speex_encoder_ctl(m_encoder, SPEEX_SET_DTX, &value);
  int frameSize = 0;
  speex_encoder_ctl(m_encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
  // libspeex reads a full frame of its own size from the caller's buffer, so a mismatch would run
  // past the end. At 16000 Hz Speex takes 320 samples, so a 10 ms frame of 160 is refused here.
  if (static_cast<std::uint32_t>(frameSize) != CodecFormat().frameSamples) {
    TracePrint("ERROR: CSpeexAudioCodec::InitializeEncoder: Speex frames have %d samples, not %d", frameSize,
               static_cast<int>(CodecFormat().frameSamples));
    DestroyEncoder();
    return false;
  }
  if (m_vbr) {
    value = 1;
    speex_encoder_ctl(m_encoder, SPEEX_SET_VBR, &value);
    // The variable-rate quality request reads a float and the constant-rate one an int. The
    // control call takes an untyped pointer, so the compiler would not catch a mix-up.
    float quality = static_cast<float>(QualityForOffset(m_qualityOffset));
    speex_encoder_ctl(m_encoder, SPEEX_SET_VBR_QUALITY, &quality);
  } else {
    value = QualityForOffset(m_qualityOffset);
    speex_encoder_ctl(m_encoder, SPEEX_SET_QUALITY, &value);
  }
  if (m_complexityOffset != 0) {
    value = ComplexityForOffset(m_complexityOffset);
    speex_encoder_ctl(m_encoder, SPEEX_SET_COMPLEXITY, &value);
  }
  return true;
}

bool CSpeexAudioCodec::InitializeEncoder() {
  PrepareEncoderSide();
  const bool created = CreateSpeexEncoder();
  // Gain control is set up even when the encoder could not be created; the return value speaks for
  // the encoder alone.
  if (!m_decodeSideProcessing) SetUpGainControl();
  // This comes last because it needs both the echo state from PrepareEncoderSide and the gain
  // control made just above.
  if (m_echo && GainControl().Exists()) GainControl().AttachEchoCanceller(m_echo);
  // The first silent frame after a restart must go through the new encoder.
  m_previousSilent = false;
  return created;
}

void CSpeexAudioCodec::PrepareDecoderSide() {
  // Otherwise the gain control belongs to the encode side and must survive a decoder restart.
  if (!m_decodeSideProcessing) return;
  DestroyGainControl();
  if (IsGainControlEnabled()) {
    TracePrint("CSpeexAudioCodec::InitializeDecoder: Enable AGC");
    SetUpGainControl();
  }
}

bool CSpeexAudioCodec::InitializeDecoder() {
  // Destroying the old decoder first means that any failure below leaves DecodeFrame returning 0.
  DestroyDecoder();
  PrepareDecoderSide();
  const SpeexMode* mode = SpeexModeForRate(CodecFormat().sampleRateHz);
  if (!mode) {
    TracePrint("ERROR: CSpeexAudioCodec::InitializeDecoder: no Speex mode for %d Hz", static_cast<int>(CodecFormat().sampleRateHz));
    return false;
  }
  m_decoder = speex_decoder_init(mode);
  if (!m_decoder) {
    TracePrint("ERROR: CSpeexAudioCodec::InitializeDecoder: speex_decoder_init failed");
    return false;
  }
  int value = static_cast<int>(CodecFormat().sampleRateHz);
  speex_decoder_ctl(m_decoder, SPEEX_SET_SAMPLING_RATE, &value);
  int frameSize = 0;
  speex_decoder_ctl(m_decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
  // speex_decode_int writes a whole frame of its own size, while DecodeFrame only checks for room
  // for the codec's frame, so the two sizes must agree.
  if (static_cast<std::uint32_t>(frameSize) != CodecFormat().frameSamples) {
    TracePrint("ERROR: CSpeexAudioCodec::InitializeDecoder: Speex frames have %d samples, not %d", frameSize,
               static_cast<int>(CodecFormat().frameSamples));
    DestroyDecoder();
    return false;
  }
  return true;
}

std::int16_t* CSpeexAudioCodec::CancelEcho(std::int16_t* frame) {
  if (!m_echo || !IsEchoCancellationEnabled()) return frame;
  const std::size_t samples = CodecFormat().frameSamples;
  // TakeOldest stands last so that a size mismatch uses up no far-end frame. With no far-end frame
  // to take, the captured frame goes on unchanged.
  if (m_farEnd.size() != samples || m_echoOutput.size() != samples || !m_ring.TakeOldest(m_farEnd.data(), samples)) return frame;
  speex_echo_cancellation(m_echo, frame, m_farEnd.data(), m_echoOutput.data());
  // The result lies in a member buffer that the next call overwrites.
  return m_echoOutput.data();
}

int CSpeexAudioCodec::EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) {
  const std::size_t capacity = outputLength;
  outputLength = 0;
  if (!m_encoder) return 0;
  speex_bits_reset(&m_encodeBits);
  frame = CancelEcho(frame);
  const int voice = PreprocessForEncode(frame);
  const std::size_t samples = CodecFormat().frameSamples;
  // Silence is judged after echo removal and preprocessing, so a frame that they reduce to zeros
  // counts too.
  const bool allZero = std::all_of(frame, frame + samples, [](std::int16_t s) { return s == 0; });
  // The first all-zero frame is still encoded; from the second on, a ready-made frame is copied
  // and the encoder rests. For silence, silence, silence, speech the output is coded, copied,
  // copied, coded.
  if (allZero && m_previousSilent) {
    if (capacity >= kSpeexSilenceFrame.size()) {
      std::memcpy(output, kSpeexSilenceFrame.data(), kSpeexSilenceFrame.size());
      outputLength = kSpeexSilenceFrame.size();
    }
    return voice;
  }
  m_previousSilent = allZero;
  speex_encode_int(m_encoder, frame, &m_encodeBits);
  const int bytes = speex_bits_nbytes(&m_encodeBits);
  // The sign is tested before the cast, which would turn a negative count into a huge one. On
  // refusal outputLength stays 0, but the voice result is still returned.
  if (bytes < 0 || static_cast<std::size_t>(bytes) > capacity) {
    TracePrint("ERROR: CSpeexAudioCodec::Encode: %d bytes do not fit the output of %d bytes", bytes, static_cast<int>(capacity));
    return voice;
  }
  outputLength = static_cast<std::size_t>(speex_bits_write(&m_encodeBits, reinterpret_cast<char*>(output), bytes));
  return voice;
}

std::size_t CSpeexAudioCodec::DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) {
  const std::size_t samples = CodecFormat().frameSamples;
  // Capacity counts samples, not bytes, and a whole frame must fit because libspeex writes no
  // less.
  if (!m_decoder || capacity < samples) return 0;
  if (payload && length > kMaxPayloadBytes) {
    TracePrint("ERROR: CSpeexAudioCodec::Decode: payload of %d bytes refused", static_cast<int>(length));
    return 0;
  }
  SpeexBits* bits = nullptr;  // none: the decoder conceals the lost frame
  // An empty payload is treated like a missing one and is concealed too.
  if (payload && length > 0) {
    speex_bits_read_from(&m_decodeBits, reinterpret_cast<const char*>(payload), static_cast<int>(length));
    bits = &m_decodeBits;
  }
  const int result = speex_decode_int(m_decoder, bits, frame);
  if (result != 0) {
    TracePrint("ERROR: CSpeexAudioCodec::Decode: speex_decode_int failed: %d", result);
    return 0;
  }
  return samples;
}

void CSpeexAudioCodec::ReportVadFailure(int sampleRateHz, int samples) {
  TracePrint("ERROR: CSpeexAudioCodec::PreprocessOnDecode: WebRtcVad_Process failed: rate: %d, length: %d", sampleRateHz, samples);
}

int CSpeexAudioCodec::EncoderIntSetting(int request) const {
  if (!m_encoder) return -1;
  // The request must be one that writes an int. The starting value of -1 remains if libspeex does
  // not know the request, which matches the answer given without an encoder.
  int value = -1;
  speex_encoder_ctl(m_encoder, request, &value);
  return value;
}

}  // namespace orun
