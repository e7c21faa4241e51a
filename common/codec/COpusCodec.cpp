#include "common/codec/COpusCodec.h"

#include <opus/opus.h>

#include "common/log/Trace.h"

namespace orun {
namespace {
constexpr int kMaxPacketBytes = 1500;
constexpr int kComplexity = 10;
constexpr std::uint32_t kResampledRateHz = 48000;
constexpr std::size_t kConverterSamples = 2048;
}  // namespace

COpusCodec::COpusCodec(std::uint16_t frameMs) : CAudioCodecBase(frameMs) {}

COpusCodec::~COpusCodec() {
  DestroyEncoder();
  DestroyDecoder();
}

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

void COpusCodec::DestroyEncoder() {
  if (m_encoder) opus_encoder_destroy(m_encoder);
  m_encoder = nullptr;
}

void COpusCodec::DestroyDecoder() {
  if (m_decoder) opus_decoder_destroy(m_decoder);
  m_decoder = nullptr;
}

bool COpusCodec::InitializeEncoder() {
  DestroyEncoder();
  const std::uint32_t codecRate = CodecFormat().sampleRateHz;
  m_opusRateHz = OpusRateFor(codecRate);
  m_toOpus.reset();
  m_opusFrame.assign(CodecFrameSamples(m_opusRateHz, FrameDurationMs()), 0);
  if (m_opusRateHz != codecRate)
    m_toOpus = std::make_unique<CAudioConversion>(ConversionKind::Linear16, static_cast<double>(m_opusRateHz) / codecRate, kConverterSamples);
  int error = OPUS_OK;
  m_encoder = opus_encoder_create(static_cast<opus_int32>(m_opusRateHz), 1, OPUS_APPLICATION_VOIP, &error);
  if (!m_encoder || error != OPUS_OK) {
    TracePrint("Cannot create encoder: %s\n", opus_strerror(error));
    m_encoder = nullptr;
    return false;
  }
  opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(OPUS_AUTO));
  opus_encoder_ctl(m_encoder, OPUS_SET_BANDWIDTH(OPUS_AUTO));
  opus_encoder_ctl(m_encoder, OPUS_SET_VBR(m_vbr ? 1 : 0));
  opus_encoder_ctl(m_encoder, OPUS_SET_VBR_CONSTRAINT(0));
  opus_encoder_ctl(m_encoder, OPUS_SET_COMPLEXITY(kComplexity));
  opus_encoder_ctl(m_encoder, OPUS_SET_INBAND_FEC(0));
  opus_encoder_ctl(m_encoder, OPUS_SET_FORCE_CHANNELS(OPUS_AUTO));
  opus_encoder_ctl(m_encoder, OPUS_SET_DTX(0));
  opus_encoder_ctl(m_encoder, OPUS_SET_PACKET_LOSS_PERC(0));
  opus_encoder_ctl(m_encoder, OPUS_SET_LSB_DEPTH(16));
  opus_encoder_ctl(m_encoder, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_ARG));
  opus_int32 lookahead = 0;
  opus_encoder_ctl(m_encoder, OPUS_GET_LOOKAHEAD(&lookahead));
  m_lookahead = lookahead;
  if (!m_decodeSideProcessing) SetUpGainControl();
  return true;
}

bool COpusCodec::InitializeDecoder() {
  DestroyDecoder();
  const std::uint32_t codecRate = CodecFormat().sampleRateHz;
  const std::uint32_t opusRate = OpusRateFor(codecRate);
  m_fromOpus.reset();
  m_opusDecodeBuffer.assign(2 * CodecFrameSamples(opusRate, FrameDurationMs()), 0);
  if (opusRate != codecRate)
    m_fromOpus = std::make_unique<CAudioConversion>(ConversionKind::Linear16, static_cast<double>(codecRate) / opusRate, kConverterSamples);
  int error = OPUS_OK;
  m_decoder = opus_decoder_create(static_cast<opus_int32>(opusRate), 1, &error);
  if (!m_decoder || error != OPUS_OK) {
    TracePrint("Cannot create decoder: %s\n", opus_strerror(error));
    m_decoder = nullptr;
    return false;
  }
  if (m_decodeSideProcessing) SetUpGainControl();
  return true;
}

int COpusCodec::EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) {
  const std::size_t capacity = outputLength;
  outputLength = 0;
  if (!m_encoder) return 0;
  const int voice = PreprocessForEncode(frame);
  const std::int16_t* pcm = frame;
  if (m_toOpus) {
    const std::size_t bytes = m_toOpus->Convert(frame, CodecFormat().frameSamples, m_opusFrame.data(), m_opusFrame.size() * 2);
    if (bytes != m_opusFrame.size() * 2) {
      TracePrint("ERROR: Sample Rate encode converted %d bytes to %d bytes.", static_cast<int>(CodecFormat().frameSamples * 2),
                 static_cast<int>(bytes));
      return voice;
    }
    pcm = m_opusFrame.data();
  }
  const int maxBytes = static_cast<int>(std::min<std::size_t>(capacity, kMaxPacketBytes));
  const opus_int32 result = opus_encode(m_encoder, pcm, static_cast<int>(m_opusFrame.size()), output, maxBytes);
  if (result < 0) {
    TracePrint("ERROR: OPUS failed to encode packet!!!");
    return voice;
  }
  outputLength = static_cast<std::size_t>(result);
  return voice;
}

std::size_t COpusCodec::DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) {
  if (!m_decoder) return 0;
  const int frameSamples = static_cast<int>(m_opusDecodeBuffer.size() / 2);
  const bool lost = !payload || length == 0;
  if (!lost && length > kMaxPacketBytes) {
    TracePrint("ERROR: OPUS failed to decode packet!!!");
    return 0;
  }
  std::int16_t* pcm = m_fromOpus ? m_opusDecodeBuffer.data() : frame;
  const int room = m_fromOpus ? static_cast<int>(m_opusDecodeBuffer.size()) : static_cast<int>(std::min(capacity, m_opusDecodeBuffer.size()));
  // A lost frame is concealed for exactly one frame.
  const int decoded = lost ? opus_decode(m_decoder, nullptr, 0, pcm, frameSamples, 1)
                           : opus_decode(m_decoder, payload, static_cast<opus_int32>(length), pcm, room, 0);
  if (decoded < 0) {
    TracePrint("ERROR: OPUS failed to decode packet!!!");
    return 0;
  }
  if (decoded != frameSamples)
    TracePrint("***ERROR***: Sample Rate decoded %d samples instead of  %d samples", decoded, frameSamples);
  if (!m_fromOpus) return static_cast<std::size_t>(decoded);
  const std::size_t bytes = m_fromOpus->Convert(pcm, static_cast<std::size_t>(decoded), frame, capacity * 2);
  return bytes / 2;
}

}  // namespace orun
