/*
 * Wraps two libgsm states, one for each direction, because each carries history from frame to
 * frame. The base class checks sizes before it calls the frame methods.
 */
#include "common/codec/CPjGsmCodec.h"

#include <gsm.h>

#include <array>
#include <cstring>
#include <new>

namespace orun {

CPjGsmCodec* CPjGsmCodec::Create() {
  auto* codec = new (std::nothrow) CPjGsmCodec;
  if (!codec) return nullptr;
  codec->m_encoder = gsm_create();
  codec->m_decoder = gsm_create();
  // Deleting the codec also releases the one state that may have been made.
  if (!codec->m_encoder || !codec->m_decoder) {
    delete codec;
    return nullptr;
  }
  return codec;
}

CPjGsmCodec::~CPjGsmCodec() {
  if (m_encoder) gsm_destroy(m_encoder);
  if (m_decoder) gsm_destroy(m_decoder);
}

bool CPjGsmCodec::EncodeFrame(const std::int16_t* samples, std::uint8_t* frame) {
  // libgsm takes non-const buffers; it gets copies.
  std::array<gsm_signal, kFrameSamples> copy;
  std::memcpy(copy.data(), samples, sizeof copy);
  gsm_frame encoded;
  gsm_encode(m_encoder, copy.data(), encoded);
  std::memcpy(frame, encoded, kFrameBytes);
  // gsm_encode returns nothing, so there is no failure to pass on.
  return true;
}

bool CPjGsmCodec::DecodeFrame(const std::uint8_t* frame, std::int16_t* samples) {
  gsm_frame encoded;
  std::memcpy(encoded, frame, kFrameBytes);
  // libgsm gives nonzero for a frame without its signature bits; the base turns that into
  // kPjEDecode.
  return gsm_decode(m_decoder, encoded, static_cast<gsm_signal*>(samples)) == 0;
}

}  // namespace orun
