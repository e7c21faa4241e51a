#pragma once
// Plain types shared by the audio device interfaces and their users.
#include <cstdint>
#include <optional>
#include <string>

namespace orun {

// Render devices play (sinks), capture devices record (sources); the numbers
// are the ones callers pass in.
enum class AudioDirection : int { Render = 0, Capture = 1 };

// One device as the sound server lists it. name is the server's own stable
// key (what streams and volumes are addressed by); description is the
// friendly name shown to people, absent when the server gives none.
// readable is false for an entry the server reported but whose details could
// not be read.
struct AudioDeviceInfo {
  std::string name;
  std::optional<std::string> description;
  bool readable = true;
};

// A device that came, went or changed; ServiceLost when the connection to the
// sound server broke (every device may have changed; the next call connects
// again).
struct AudioDeviceEvent {
  enum class Kind { Added, Removed, Changed, ServiceLost };
  Kind kind = Kind::Changed;
  AudioDirection direction = AudioDirection::Render;
  std::uint32_t index = 0;  // the server's device index; 0 for ServiceLost
};

// Signed 16-bit little-endian samples, interleaved.
struct AudioStreamSpec {
  AudioDirection direction = AudioDirection::Render;
  std::string device;  // the device's name; empty: the server's default
  std::uint32_t rateHz = 16000;
  std::uint8_t channels = 1;
  // Playback: the target fill of the server's buffer; record: the size of
  // the fragments delivered. Bytes.
  std::uint32_t bufferBytes = 640;
  std::string streamName = "Orun";
};

}  // namespace orun
