/*
 * Turns audio settings into a stream description, and that description into a codec channel with
 * its encoder and decoder both started.
 */
#include "tools/station/StationStream.h"

#include "common/records/ClientRecords.h"

namespace orun {

StationStream StreamFromSettings(const tagAudioSettings& settings) {
  StationStream stream;
  stream.codec = settings.codec;
  stream.rateHz = settings.encodeSampleRateHz;
  // A setting of 0 frames becomes 1, so a stream made here has at least one frame in each packet.
  stream.framesPerPacket = settings.framesPerPacket ? settings.framesPerPacket : 1;
  stream.encryption = settings.encryptionMethod;
  return stream;
}

// Each failed step sets error and returns null, and the half-built codec is freed on the way out;
// on success error is left untouched.
std::unique_ptr<CAudioCodec> MakeStationCodec(const StationStream& stream, const char*& error) {
  auto codec = std::make_unique<CAudioCodec>(stream.codec);
  if (!codec->IsUsable()) {
    error = "the codec layer cannot make this codec";
    return nullptr;
  }
  if (!codec->SetCodecAudioFormat(1, 2, stream.rateHz) || !codec->SetNativeAudioFormat(1, 2, stream.rateHz)) {
    error = "the codec does not take this sample rate";
    return nullptr;
  }
  if (!codec->SetEncryption(stream.encryption, nullptr, 0)) {
    error = "the payload cipher cannot be set";
    return nullptr;
  }
  if (!codec->InitializeEncoder() || !codec->InitializeDecoder()) {
    error = "the coder cannot start";
    return nullptr;
  }
  return codec;
}

}  // namespace orun
