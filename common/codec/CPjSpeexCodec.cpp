/*
 * Runs Speex at one fixed quality as a framework codec whose packets vary in length. Create
 * returns either a codec with both directions ready or null. After that each direction works on
 * its own state and bit buffer, and the two share only values fixed at creation.
 */
#include "common/codec/CPjSpeexCodec.h"

#include <speex/speex.h>

#include <new>

#include "common/codec/SpeexMode.h"

namespace orun {
namespace {
constexpr int kQuality = 8;
}

CPjSpeexCodec* CPjSpeexCodec::Create(unsigned clockRateHz) {
  const SpeexMode* mode = SpeexModeForRate(clockRateHz);
  if (!mode) return nullptr;
  auto* codec = new (std::nothrow) CPjSpeexCodec;
  if (!codec) return nullptr;
  codec->m_clockRateHz = clockRateHz;
  speex_bits_init(&codec->m_encodeBits);
  speex_bits_init(&codec->m_decodeBits);
  // Set before the states are made, so that the destructor releases the bit buffers even when a
  // state is missing.
  codec->m_bitsReady = true;
  codec->m_encoder = speex_encoder_init(mode);
  codec->m_decoder = speex_decoder_init(mode);
  if (!codec->m_encoder || !codec->m_decoder) {
    delete codec;
    return nullptr;
  }
  int value = static_cast<int>(clockRateHz);
  speex_encoder_ctl(codec->m_encoder, SPEEX_SET_SAMPLING_RATE, &value);
  speex_decoder_ctl(codec->m_decoder, SPEEX_SET_SAMPLING_RATE, &value);
  value = kQuality;
  speex_encoder_ctl(codec->m_encoder, SPEEX_SET_QUALITY, &value);
  // libspeex dictates the frame: 160 samples at 8000 Hz, 320 at 16000 and 640 at 32000. The buffer
  // checks in Encode and Decode rest on this value.
  int frameSize = 0;
  speex_encoder_ctl(codec->m_encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
  codec->m_frameSamples = static_cast<std::size_t>(frameSize);
  return codec;
}

CPjSpeexCodec::~CPjSpeexCodec() {
  if (m_encoder) speex_encoder_destroy(m_encoder);
  if (m_decoder) speex_decoder_destroy(m_decoder);
  if (m_bitsReady) {
    speex_bits_destroy(&m_encodeBits);
    speex_bits_destroy(&m_decodeBits);
  }
}

unsigned CPjSpeexCodec::BitsPerSecond() const {
  int bitRate = 0;
  speex_encoder_ctl(m_encoder, SPEEX_GET_BITRATE, &bitRate);
  // A rate that is not above zero is reported as 0, so the cast never wraps.
  return bitRate > 0 ? static_cast<unsigned>(bitRate) : 0;
}

PjStatus CPjSpeexCodec::Modify(const PjCodecParam& param) {
  return param.clockRateHz == m_clockRateHz ? kPjSuccess : kPjEClockRate;
}

PjStatus CPjSpeexCodec::Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) {
  // frameCount is the room in frames on entry and the number of frames on return; clearing it
  // first makes every refusal report none.
  const unsigned room = frameCount;
  frameCount = 0;
  if (!packet || !frames || room == 0) return kPjEInvalidArgument;
  if (size == 0 || size > kMaxFrameBytes) return kPjEFrameLength;
  frames[0].buffer = const_cast<void*>(packet);  // only read from
  frames[0].size = size;
  frames[0].timestamp = timestamp;
  frameCount = 1;
  return kPjSuccess;
}

PjStatus CPjSpeexCodec::Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  // The coded length is unknown until the frame is encoded, so only one byte of room is asked for
  // here and the real check comes after encoding.
  if (PjStatus status = PjCheckOperation(input, 2 * m_frameSamples, outputCapacity, 1)) return status;
  speex_bits_reset(&m_encodeBits);
  speex_encode_int(m_encoder, static_cast<std::int16_t*>(input.buffer), &m_encodeBits);
  const int bytes = speex_bits_nbytes(&m_encodeBits);
  // The encoder has already taken the frame in by now, so its state moves on even when the output
  // is refused.
  if (bytes <= 0 || static_cast<std::size_t>(bytes) > outputCapacity) return kPjETooSmall;
  output.size = static_cast<std::size_t>(speex_bits_write(&m_encodeBits, static_cast<char*>(output.buffer), bytes));
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

PjStatus CPjSpeexCodec::Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  // No fixed input size can be given for Speex; the upper limit is checked next.
  if (PjStatus status = PjCheckOperation(input, 0, outputCapacity, 2 * m_frameSamples)) return status;
  if (input.size > kMaxFrameBytes) return kPjEFrameLength;
  speex_bits_read_from(&m_decodeBits, static_cast<const char*>(input.buffer), static_cast<int>(input.size));
  if (speex_decode_int(m_decoder, &m_decodeBits, static_cast<std::int16_t*>(output.buffer)) != 0) return kPjEDecode;
  output.size = 2 * m_frameSamples;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

}  // namespace orun
