/*
 * Encodes and decodes mono Opus, converting rates where the frames do not come at a rate Opus
 * accepts. The two Initialize methods agree a frame rate with the base class, prepare a converter
 * if that differs from the Opus rate, and set up the library state in memory kept for reuse.
 * EncodeFrame preprocesses, converts, then encodes; DecodeFrame decodes, then converts. m_encoder
 * and m_decoder are set only after a successful set-up, and both frame methods return 0 while
 * theirs is null.
 */
#include "common/codec/COpusCodec.h"

#include <opus/opus.h>

#include "common/log/Trace.h"

namespace orun {
namespace {
constexpr int kMaxPacketBytes = 1500;
constexpr int kComplexity = 10;
constexpr std::uint32_t kResampledRateHz = 48000;
constexpr std::size_t kConverterSamples = 2048;

// A supported rate maps to itself; 44100 maps to 48000 and so is not one.
bool IsOpusRate(std::uint32_t rateHz) { return COpusCodec::OpusRateFor(rateHz) == rateHz; }
}  // namespace

COpusCodec::COpusCodec(std::uint16_t frameMs) : CAudioCodecBase(frameMs) {}

COpusCodec::~COpusCodec() = default;

// The listed rates are those libopus accepts; any other is resampled to 48000 Hz.
std::uint32_t COpusCodec::OpusRateFor(std::uint32_t codecRateHz) {
  switch (codecRateHz) {
    case 8000:
    case 12000:
    case 16000:
    case 24000:
    case 48000: return codecRateHz;
    default: return kResampledRateHz;
  }
}

void COpusCodec::KeepConverter(std::unique_ptr<CAudioConversion>& converter, std::uint32_t fromHz, std::uint32_t toHz) {
  // Equal rates need no converter. An unchanged ratio keeps the existing one and its buffers,
  // clearing just the history; the exact comparison works because the same two rates divide to the
  // same double.
  const double ratio = static_cast<double>(toHz) / fromHz;
  if (fromHz == toHz) converter.reset();
  else if (!converter || converter->Ratio() != ratio) converter = std::make_unique<CAudioConversion>(ConversionKind::Linear16, ratio, kConverterSamples);
  else converter->Reset();
}

void COpusCodec::ApplyEncoderSettings(OpusEncoder* encoder, bool vbr) {
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(OPUS_AUTO));
  opus_encoder_ctl(encoder, OPUS_SET_BANDWIDTH(OPUS_AUTO));
  opus_encoder_ctl(encoder, OPUS_SET_VBR(vbr ? 1 : 0));
  opus_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(0));
  opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(kComplexity));
  opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(0));
  opus_encoder_ctl(encoder, OPUS_SET_FORCE_CHANNELS(OPUS_AUTO));
  opus_encoder_ctl(encoder, OPUS_SET_DTX(0));
  opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(0));
  opus_encoder_ctl(encoder, OPUS_SET_LSB_DEPTH(16));
  // The frame duration follows the sample count given to opus_encode.
  opus_encoder_ctl(encoder, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_ARG));
}

bool COpusCodec::InitializeEncoder() {
  // Cleared first, so a failed set-up leaves EncodeFrame refusing frames instead of using a
  // half-initialised state.
  m_encoder = nullptr;
  // Frames come at the encoder's rate unless gain control or voice activity
  // needs them at the codec rate first.
  const std::uint32_t encoderRateHz = OpusRateFor(CodecFormat().sampleRateHz);
  const std::uint32_t frameRate = OfferEncodeRate(encoderRateHz);
  m_encoderFrameSamples = static_cast<int>(FrameSamplesAt(encoderRateHz));
  KeepConverter(m_toOpus, frameRate, encoderRateHz);
  // The buffer is needed only with a converter, and is resized here so that EncodeFrame need not
  // allocate.
  if (m_toOpus && m_opusFrame.size() != static_cast<std::size_t>(m_encoderFrameSamples))
    m_opusFrame.assign(static_cast<std::size_t>(m_encoderFrameSamples), 0);
  // The state's size depends on the channel count, which is 1 here, so the same block can be
  // initialised again for another rate.
  if (!m_encoderMemory) m_encoderMemory.reset(std::malloc(static_cast<std::size_t>(opus_encoder_get_size(1))));
  auto* state = static_cast<OpusEncoder*>(m_encoderMemory.get());
  const int error = state ? opus_encoder_init(state, static_cast<opus_int32>(encoderRateHz), 1, OPUS_APPLICATION_VOIP) : OPUS_ALLOC_FAIL;
  if (error != OPUS_OK) {
    TracePrint("Cannot create encoder: %s\n", opus_strerror(error));
    return false;
  }
  m_encoder = state;
  // Must follow opus_encoder_init, which puts the settings back to their defaults.
  ApplyEncoderSettings(m_encoder, m_vbr);
  if (m_encodesMixes) opus_encoder_ctl(m_encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC));
  opus_int32 lookahead = 0;
  opus_encoder_ctl(m_encoder, OPUS_GET_LOOKAHEAD(&lookahead));
  m_lookahead = lookahead;
  if (!m_decodeSideProcessing) SetUpGainControl();
  return true;
}

// Packs the settings into separate bits: m_vbr in bit 0, m_encodesMixes in bit 1, the complexity
// offset in bits 8 to 15 and the quality offset in bits 16 to 23. The casts to 8 bits keep a
// negative offset from spilling into its neighbours: VBR with complexity offset -1 and the rest
// zero gives 0xFF01.
std::uint64_t COpusCodec::EncoderSetupKey() const {
  const auto complexity = static_cast<std::uint8_t>(m_complexityOffset);
  const auto quality = static_cast<std::uint8_t>(m_qualityOffset);
  return EncoderKeyWith(std::uint64_t{m_vbr} | std::uint64_t{m_encodesMixes} << 1 | std::uint64_t{complexity} << 8 |
                        std::uint64_t{quality} << 16);
}

bool COpusCodec::InitializeDecoder() {
  m_decoder = nullptr;
  // Any Opus rate decodes the stream: the device's saves its conversion.
  const std::uint32_t deviceRate = NativeFormat().sampleRateHz;
  // A 48000 Hz device is offered its own rate; a 44100 Hz device is not at an Opus rate, so the
  // codec's rate decides.
  const std::uint32_t frameRate = OfferDecodeRate(IsOpusRate(deviceRate) ? deviceRate : OpusRateFor(CodecFormat().sampleRateHz));
  // The rate agreed may still be one Opus lacks, so it is mapped again and m_fromOpus bridges the
  // difference.
  const std::uint32_t decoderRateHz = OpusRateFor(frameRate);
  m_decoderFrameSamples = static_cast<int>(FrameSamplesAt(decoderRateHz));
  KeepConverter(m_fromOpus, decoderRateHz, frameRate);
  // Two frames of room, matching the limit DecodeFrame passes to the decoder.
  if (m_fromOpus && m_opusDecodeBuffer.size() != 2 * static_cast<std::size_t>(m_decoderFrameSamples))
    m_opusDecodeBuffer.assign(2 * static_cast<std::size_t>(m_decoderFrameSamples), 0);
  if (!m_decoderMemory) m_decoderMemory.reset(std::malloc(static_cast<std::size_t>(opus_decoder_get_size(1))));
  auto* state = static_cast<OpusDecoder*>(m_decoderMemory.get());
  const int error = state ? opus_decoder_init(state, static_cast<opus_int32>(decoderRateHz), 1) : OPUS_ALLOC_FAIL;
  if (error != OPUS_OK) {
    TracePrint("Cannot create decoder: %s\n", opus_strerror(error));
    return false;
  }
  m_decoder = state;
  if (m_decodeSideProcessing) SetUpGainControl();
  return true;
}

std::size_t COpusCodec::LargestEncodedFrameBytes() const { return kMaxPacketBytes; }

int COpusCodec::EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) {
  const std::size_t capacity = outputLength;
  outputLength = 0;
  if (!m_encoder) return 0;
  // Done before conversion and encoding, so the voice result is returned even when those fail.
  const int voice = PreprocessForEncode(frame);
  const std::int16_t* pcm = frame;
  if (m_toOpus) {
    const std::size_t bytes = m_toOpus->Convert(frame, CodecFormat().frameSamples, m_opusFrame.data(), m_opusFrame.size() * 2);
    // opus_encode reads a full frame, so a partial conversion must not reach it. A 20 ms frame of
    // 882 samples at 44100 Hz has to give 960 samples, 1920 bytes.
    if (bytes != m_opusFrame.size() * 2) {
      TracePrint("ERROR: Sample Rate encode converted %d bytes to %d bytes.", static_cast<int>(CodecFormat().frameSamples * 2),
                 static_cast<int>(bytes));
      return voice;
    }
    pcm = m_opusFrame.data();
  }
  // The caller's capacity may lower the packet limit but not raise it.
  const int maxBytes = static_cast<int>(std::min<std::size_t>(capacity, kMaxPacketBytes));
  const opus_int32 result = opus_encode(m_encoder, pcm, m_encoderFrameSamples, output, maxBytes);
  if (result < 0) {
    TracePrint("ERROR: OPUS failed to encode packet!!!");
    return voice;
  }
  outputLength = static_cast<std::size_t>(result);
  return voice;
}

std::size_t COpusCodec::DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) {
  if (!m_decoder) return 0;
  const int frameSamples = m_decoderFrameSamples;
  // A null or an empty payload both count as a lost frame.
  const bool lost = !payload || length == 0;
  if (!lost && length > kMaxPacketBytes) {
    TracePrint("ERROR: OPUS failed to decode packet!!!");
    return 0;
  }
  // Without a converter the decoder writes straight into the caller's frame.
  std::int16_t* pcm = m_fromOpus ? m_opusDecodeBuffer.data() : frame;
  const int room = m_fromOpus ? static_cast<int>(m_opusDecodeBuffer.size()) : static_cast<int>(std::min<std::size_t>(capacity, 2 * frameSamples));
  // A lost frame is concealed for exactly one frame.
  const int decoded = lost ? opus_decode(m_decoder, nullptr, 0, pcm, frameSamples, 1)
                           : opus_decode(m_decoder, payload, static_cast<opus_int32>(length), pcm, room, 0);
  if (decoded < 0) {
    TracePrint("ERROR: OPUS failed to decode packet!!!");
    return 0;
  }
  // Only traced: the samples that were decoded are still passed on.
  if (decoded != frameSamples)
    TracePrint("***ERROR***: Sample Rate decoded %d samples instead of  %d samples", decoded, frameSamples);
  if (!m_fromOpus) return static_cast<std::size_t>(decoded);
  // capacity counts samples while Convert counts bytes, hence the doubling here and the halving
  // below; a failed conversion returns 0 samples.
  const std::size_t bytes = m_fromOpus->Convert(pcm, static_cast<std::size_t>(decoded), frame, capacity * 2);
  return bytes / 2;
}

}  // namespace orun
