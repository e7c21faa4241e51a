#pragma once
// Finds the device a filter was told to use by its friendly name: first the
// sound server's devices of that direction, then (Portlink) the professional
// audio host's drivers, where "JACK" is also known as "JACK (ASIO)".
//
// Threads: the filter's thread, at set-up.
#include <string>
#include <vector>

#include "platform/audio/AudioDeviceTypes.h"

namespace orun {

class CAsioHost;
class IAudioDevices;

enum class DeviceMatch { Endpoint, Asio, NotFound };

struct DeviceSelection {
  DeviceMatch match = DeviceMatch::NotFound;
  std::string device;  // the server's name of the endpoint, or the driver's name
  int index = -1;
};

// Drivers whose name holds "ASIO" are compared as they are, others as
// "<name> (ASIO)".
bool AsioDriverMatches(const std::string& driverName, const std::string& wanted);

// "microphone '<name>' is not connected", "speaker '<name>' is not
// connected", or "microphone '<a>' and speaker '<b>' are not connected":
// every named sound card the server does not list now, each once (friendly
// names, compared as SelectDevice compares them); empty when all are there,
// or when a list cannot be had. Empty names are skipped. Lists each
// direction at most once.
std::string MissingSoundCard(IAudioDevices& devices, const std::string& microphone,
                             const std::vector<std::string>& speakers);

// "no microphone or speaker is chosen: choose them with the configuration
// key" when no name is given although the server lists a sound card (a new
// profile whose first window was skipped); empty otherwise, and when no
// list can be had. Lists at most two directions, only when nothing is named.
std::string NoSoundCardChosen(IAudioDevices& devices, const std::string& microphone,
                              const std::vector<std::string>& speakers);

// who prefixes the traces ("CAudioRxFilter::SelectDevice"). asio: the host to
// look in when no endpoint matches; null in Deskset.
DeviceSelection SelectDevice(IAudioDevices& devices, AudioDirection direction, const std::string& wanted,
                             CAsioHost* asio, const char* who);

}  // namespace orun
