#pragma once
// How a client session configures its audio engine's two filters once the
// graph has made them, step by step in a fixed order; each failing step
// traces its text and gives its code, and nothing after it runs. Deskset's
// panel and Portlink's devices share it; a device puts its ring steps after
// the codec (afterCodec).
#include <cstdint>
#include <functional>
#include <string>

#include "common/records/ClientRecords.h"

namespace orun {

class CAudioCodec;
class CAudioRxFilter;
class CAudioTxFilter;
class CIpSocket2;

struct FilterConfiguration {
  std::string logName;  // the trace lines' "{%s}"
  std::string inputDeviceName;
  std::string outputDeviceName;
  CIpSocket2* socket = nullptr;
  tagAudioSettings audio{};
  int voiceActivityMs = 0;
  int codec = 0;    // CodecForServer
  int dimStep = 0;  // DimStepForServer
  int inputLevel = 0;
  std::uint16_t clientId = 0;
};

// Codec 1 for a server older than 2.1.0-92, else the settings' codec.
int CodecForServer(std::uint32_t serverPackedVersion, const tagAudioSettings& audio);
// Step 2 for a server older than 2.1.0-103, else the settings' step.
int DimStepForServer(std::uint32_t serverPackedVersion, const tagAudioSettings& audio);
// The client options' voice-activity time, 1 taken as 100.
int VoiceActivityMs(std::uint16_t optionMs);

// echoReference receives the send codec for the receive filter.
int ConfigureTransmitFilter(CAudioTxFilter& tx, const FilterConfiguration& c, CAudioCodec*& echoReference,
                            const std::function<int()>& afterCodec = {});
int ConfigureReceiveFilter(CAudioRxFilter& rx, const FilterConfiguration& c, CAudioCodec* echoReference,
                           const std::function<int()>& afterCodec = {});

}  // namespace orun
