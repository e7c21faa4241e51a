/*
 * Passes PCM frames through by copying them, after the shared preprocessing on the encode side.
 * Both directions work on whole frames of the codec format and report a length of 0 when the sizes
 * do not match.
 */
#include "common/codec/CNoAudioCodec.h"

#include <cstring>

#include "common/log/Trace.h"

namespace orun {
namespace {
constexpr std::uint32_t kDefaultDeviceRateHz = 16000;
}

CNoAudioCodec::CNoAudioCodec(std::uint16_t frameMs) : CSpeexAudioCodec(frameMs) {
  if (!SetNativeAudioFormat(1, 2, kDefaultDeviceRateHz)) TracePrint("ERROR: CNoAudioCodec: default device format refused");
}

bool CNoAudioCodec::InitializeEncoder() {
  if (!m_decodeSideProcessing) SetUpGainControl();
  return true;
}

// Nothing to set up: PCM needs no decoder, and the decode side of a PCM
// channel runs no gain control of its own.
bool CNoAudioCodec::InitializeDecoder() { return true; }

int CNoAudioCodec::EncodeFrame(std::int16_t* frame, std::uint8_t* output, std::size_t& outputLength) {
  // outputLength brings the capacity in and takes the byte count out; clearing it first makes the
  // early return report no output.
  const std::size_t capacity = outputLength;
  outputLength = 0;
  // Runs before the size check, so the voice result is returned even if the frame does not fit.
  const int voice = PreprocessForEncode(frame);
  const std::size_t bytes = 2 * CodecFormat().frameSamples;
  if (bytes > capacity) {
    TracePrint("ERROR: CNoAudioCodec::Encode: %d bytes do not fit the output of %d bytes", static_cast<int>(bytes), static_cast<int>(capacity));
    return voice;
  }
  std::memcpy(output, frame, bytes);  // the host is little-endian, like the wire
  outputLength = bytes;
  return voice;
}

std::size_t CNoAudioCodec::DecodeFrame(const std::uint8_t* payload, std::size_t length, std::int16_t* frame, std::size_t capacity) {
  // A null payload marks a gap: no samples are made up, and the decode converter is reset.
  if (!payload) {
    ResetDecodeConverter();
    return 0;
  }
  const std::size_t samples = CodecFormat().frameSamples;
  if (length != 2 * samples || samples > capacity) {
    TracePrint("ERROR: CNoAudioCodec::Decode: payload of %d bytes is not one frame of %d bytes", static_cast<int>(length),
               static_cast<int>(2 * samples));
    return 0;
  }
  std::memcpy(frame, payload, length);
  return samples;
}

}  // namespace orun
