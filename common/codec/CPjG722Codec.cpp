/*
 * Wraps one spandsp encoder state and one decoder state. The base class checks sizes and calls the
 * two frame methods, which succeed only when spandsp handles a whole frame.
 */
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
  // The destructor tests each state, so deleting a half-built codec frees just what was made.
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

bool CPjG722Codec::EncodeFrame(const std::int16_t* samples, std::uint8_t* frame) {
  // 64000 bit/s over 20 ms is 1280 bits, hence exactly 160 bytes.
  return g722_encode(m_encoder, frame, samples, static_cast<int>(kFrameSamples)) == static_cast<int>(kFrameBytes);
}

bool CPjG722Codec::DecodeFrame(const std::uint8_t* frame, std::int16_t* samples) {
  return g722_decode(m_decoder, samples, frame, static_cast<int>(kFrameBytes)) == static_cast<int>(kFrameSamples);
}

}  // namespace orun
