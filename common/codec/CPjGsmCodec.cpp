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

PjStatus CPjGsmCodec::Modify(const PjCodecParam& param) {
  return param.clockRateHz == kClockRateHz ? kPjSuccess : kPjEClockRate;
}

PjStatus CPjGsmCodec::Parse(const void* packet, std::size_t size, std::uint64_t timestamp, unsigned& frameCount, PjFrame frames[]) {
  return PjSplitFixedFrames(packet, size, kFrameBytes, timestamp, kFrameSamples, frameCount, frames);
}

PjStatus CPjGsmCodec::Encode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  if (PjStatus status = PjCheckOperation(input, 2 * kFrameSamples, outputCapacity, kFrameBytes)) return status;
  // libgsm takes non-const buffers; it gets copies.
  std::array<gsm_signal, kFrameSamples> samples;
  std::memcpy(samples.data(), input.buffer, sizeof samples);
  gsm_frame frame;
  gsm_encode(m_encoder, samples.data(), frame);
  std::memcpy(output.buffer, frame, kFrameBytes);
  output.size = kFrameBytes;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

PjStatus CPjGsmCodec::Decode(const PjFrame& input, std::size_t outputCapacity, PjFrame& output) {
  if (PjStatus status = PjCheckOperation(input, kFrameBytes, outputCapacity, 2 * kFrameSamples)) return status;
  gsm_frame frame;
  std::memcpy(frame, input.buffer, kFrameBytes);
  if (gsm_decode(m_decoder, frame, static_cast<gsm_signal*>(output.buffer)) != 0) return kPjEDecode;
  output.size = 2 * kFrameSamples;
  output.timestamp = input.timestamp;
  return kPjSuccess;
}

}  // namespace orun
