#include "common/codec/CPjG722Codec.h"

#include <spandsp.h>

#include <new>

namespace orun {
namespace {
constexpr int kBitRate = 64000;
}

CPjG722Codec* CPjG722Codec::Create() {
  auto* codec = new (std::nothrow) CPjG722Codec;
  if (!codec) return nullptr;
  codec->m_encoder = g722_encode_init(nullptr, kBitRate, 0);
  codec->m_decoder = g722_decode_init(nullptr, kBitRate, 0);
  if (!codec->m_encoder || !codec->m_decoder) {
    delete codec;
    return nullptr;
  }
  return codec;
}

CPjG722Codec::~CPjG722Codec() {
  if (m_encoder) g722_encode_free(m_encoder);
  if (m_decoder) g722_decode_free(m_decoder);
}

PjStatus CPjG722Codec::Modify(const PjCodecParam& param) {
  return param.clockRateHz == kClockRateHz ? kPjSuccess : kPjEClockRate;
}

PjStatus CPjG722Codec::Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) {
  return PjSplitFixedFrames(packet, size, kFrameBytes, timestamp, kFrameSamples, frameCount, frames);
}

PjStatus CPjG722Codec::Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  if (PjStatus status = PjCheckOperation(input, 2 * kFrameSamples, outputCapacity, kFrameBytes)) return status;
  const int bytes = g722_encode(m_encoder, static_cast<std::uint8_t*>(output.buffer), static_cast<const std::int16_t*>(input.buffer),
                                static_cast<int>(kFrameSamples));
  if (bytes != static_cast<int>(kFrameBytes)) return kPjEFrameLength;
  output.size = kFrameBytes;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

PjStatus CPjG722Codec::Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  if (PjStatus status = PjCheckOperation(input, kFrameBytes, outputCapacity, 2 * kFrameSamples)) return status;
  const int samples = g722_decode(m_decoder, static_cast<std::int16_t*>(output.buffer), static_cast<const std::uint8_t*>(input.buffer),
                                  static_cast<int>(kFrameBytes));
  if (samples != static_cast<int>(kFrameSamples)) return kPjEDecode;
  output.size = 2 * kFrameSamples;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

}  // namespace orun
