#pragma once
// The sound server's devices: listing, volumes, change events and streams.
// The implementation is CPulseAudio; tests use CFakeAudioDevices.
//
// Threads: every method may be called from any thread. The event handler
// runs on the sound server's event thread and must only record or signal.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDeviceTypes.h"
#include "platform/audio/IAudioStream.h"

namespace orun {

class IAudioDevices {
 public:
  using EventHandler = std::function<void(const AudioDeviceEvent&)>;

  virtual ~IAudioDevices() = default;

  // Every call below connects first when there is no live connection. 0 or
  // a negative error number.
  [[nodiscard]] virtual int Connect() = 0;
  // The devices of one direction in the server's order; monitors of render
  // devices are not capture devices and are left out.
  [[nodiscard]] virtual int ListDevices(AudioDirection direction, std::vector<AudioDeviceInfo>& devices) = 0;
  // Volume as the average over the device's channels, in decibels.
  [[nodiscard]] virtual int GetVolumeDb(AudioDirection direction, const std::string& device, double& db) = 0;
  [[nodiscard]] virtual int SetVolumeDb(AudioDirection direction, const std::string& device, double db) = 0;
  // Volume as a linear amplitude factor, 0..1.
  [[nodiscard]] virtual int SetVolumeFraction(AudioDirection direction, const std::string& device, double fraction) = 0;
  // Replaces the handler; an empty one stops the events.
  virtual void SetEventHandler(EventHandler handler) = 0;
  [[nodiscard]] virtual int OpenStream(const AudioStreamSpec& spec, std::unique_ptr<IAudioStream>& stream) = 0;
  // How often a live connection to the server was lost (the server stopped
  // or dropped us), counted on the event thread as it happens: a count that
  // moved since a stream was opened says the stream died with it.
  virtual std::uint64_t ServiceLossCount() const = 0;
  // A readable text of an error number of this interface.
  virtual std::string ErrorText(int error) const = 0;
};

}  // namespace orun
