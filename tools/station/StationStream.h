#pragma once
// How one station's audio stream is coded, as its audio settings give it,
// and the codec channel made from that. The station speaks and records at
// the stream's own rate, so its codec channel converts no rate.
#include <cstdint>
#include <memory>

#include "common/codec/CAudioCodec.h"

namespace orun {

struct tagAudioSettings;

struct StationStream {
  int codec = 0;
  std::uint32_t rateHz = 32000;
  int framesPerPacket = 1;
  std::uint8_t encryption = 0;
};

StationStream StreamFromSettings(const tagAudioSettings& settings);
// Null (with a reason) when the codec layer cannot make this stream.
std::unique_ptr<CAudioCodec> MakeStationCodec(const StationStream& stream, const char*& error);

}  // namespace orun
