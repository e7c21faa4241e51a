#include "audio/DeviceSelection.h"

#include <algorithm>
#include <vector>

#include "audio/CAsioHost.h"
#include "audio/EndpointEnumeration.h"
#include "common/log/Trace.h"
#include "platform/audio/IAudioDevices.h"

namespace orun {
namespace {
// The most drivers looked at.
constexpr int kMaxDrivers = 10;
}  // namespace

bool AsioDriverMatches(const std::string& driverName, const std::string& wanted) {
  if (driverName.find("ASIO") != std::string::npos) return driverName == wanted;
  return driverName + " (ASIO)" == wanted;
}

namespace {

// The host's driver named wanted, if any.
bool FindAsioDriver(CAsioHost& asio, const std::string& wanted, const char* who, DeviceSelection& selection) {
  asio.CreateDriverList();
  TracePrint("%s: asioGetNumDev: count: %d", who, asio.GetDriverCount());
  const std::vector<std::string> drivers = asio.GetDriverNames(kMaxDrivers);
  for (int i = 0; i < static_cast<int>(drivers.size()); ++i) {
    TracePrint("%s: ASIO DeviceName: '%s'", who, drivers[static_cast<std::size_t>(i)].c_str());
    if (AsioDriverMatches(drivers[static_cast<std::size_t>(i)], wanted)) {
      selection = {DeviceMatch::Asio, drivers[static_cast<std::size_t>(i)], i};
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Whether list holds a device by this friendly name (compared as
// SelectDevice compares it).
bool IsListed(const std::vector<AudioDeviceInfo>& list, const std::string& wanted) {
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    if (GetDeviceName(list, i) == wanted) return true;
  }
  return false;
}

}  // namespace

std::string MissingSoundCard(IAudioDevices& devices, const std::string& microphone,
                             const std::vector<std::string>& speakers) {
  // Each direction is listed once, and only when a name of it is asked
  // about: a listing is a round trip to the server, asked every second per
  // waiting device. A list that cannot be had finds nothing missing: the
  // server's absence is told apart elsewhere.
  // A headset pulled out takes its microphone and its earphone: both are
  // named.
  std::vector<std::string> missing;
  std::vector<AudioDeviceInfo> list;
  if (!microphone.empty() && devices.ListDevices(AudioDirection::Capture, list) >= 0 && !IsListed(list, microphone))
    missing.push_back("microphone '" + microphone + "'");
  const auto named = [](const std::string& speaker) { return !speaker.empty(); };
  if (std::any_of(speakers.begin(), speakers.end(), named) && devices.ListDevices(AudioDirection::Render, list) >= 0) {
    for (const std::string& speaker : speakers) {
      if (!named(speaker) || IsListed(list, speaker)) continue;
      std::string said = "speaker '" + speaker + "'";
      if (std::find(missing.begin(), missing.end(), said) == missing.end()) missing.push_back(std::move(said));
    }
  }
  if (missing.empty()) return {};
  std::string text = missing.front();
  for (std::size_t i = 1; i < missing.size(); ++i) text += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
  return text + (missing.size() == 1 ? " is not connected" : " are not connected");
}

std::string NoSoundCardChosen(IAudioDevices& devices, const std::string& microphone,
                              const std::vector<std::string>& speakers) {
  const auto named = [](const std::string& name) { return !name.empty(); };
  if (named(microphone) || std::any_of(speakers.begin(), speakers.end(), named)) return {};
  std::vector<AudioDeviceInfo> list;
  for (const AudioDirection direction : {AudioDirection::Capture, AudioDirection::Render}) {
    if (devices.ListDevices(direction, list) >= 0 && !list.empty())
      return "no microphone or speaker is chosen: choose them with the configuration key";
  }
  return {};
}

DeviceSelection SelectDevice(IAudioDevices& devices, AudioDirection direction, const std::string& wanted,
                             CAsioHost* asio, const char* who) {
  DeviceSelection selection;
  // A driver's name is looked up first: a JACK device must not need the
  // sound server (a studio machine may run none).
  bool driverSearched = false;
  if (asio && wanted.find("ASIO") != std::string::npos) {
    if (FindAsioDriver(*asio, wanted, who, selection)) return selection;
    driverSearched = true;
  }
  std::vector<AudioDeviceInfo> list;
  const int error = wanted.empty() ? 0 : devices.ListDevices(direction, list);
  if (error < 0) {
    TracePrint("%s: Unable to retrieve device collection: %s", who, devices.ErrorText(error).c_str());
  } else {
    TracePrint("%s: GetCount: device: '%s', collection count: %d", who, wanted.c_str(), static_cast<int>(list.size()));
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
      const std::optional<std::string> name = GetDeviceName(list, i);
      if (!name) continue;
      TracePrint("%s: GetDeviceName: index: %d, Name: '%s'", who, i, name->c_str());
      if (*name == wanted) {
        selection = {DeviceMatch::Endpoint, list[static_cast<std::size_t>(i)].name, i};
        return selection;
      }
    }
  }
  if (asio && !driverSearched && FindAsioDriver(*asio, wanted, who, selection)) return selection;
  TracePrint("%s: Device Not Found: Name: '%s'", who, wanted.c_str());
  return selection;
}

}  // namespace orun
