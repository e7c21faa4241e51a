#pragma once
// One device's configuration window without its toolkit: its login name
// and password, its input device with connector, channel and level, its
// output device with connector and channel. Every change is written to the
// device's key at once (the level when the window goes); the device's audio
// restarts with them when the window is closed. Opening writes nothing: a
// stored device or connector that is not offered now (unplugged, its server
// stopped) is listed and selected as it is; such a device is shown marked
// " (not connected)".
//
// Device kinds by name: "(None)", "Media File" (kept when stored, never
// offered), "Dialogic Telephone Interface" (connectors are the board's
// channels), a name containing "ASIO" (a JACK driver: connectors are its
// ports, the driver loaded only to list them) and any other name (a sound
// card by its description). The output follows the input: a telephone or
// JACK input takes the output list along and disables it.
//
// Threads: the user-interface thread.
#include <functional>
#include <string>
#include <vector>

#include "portlink/CDeviceRegistry.h"
#include "portlink/DeviceConfigurationControls.h"

namespace orun {

class CAsioHost;
class IAudioDevices;

struct DeviceConfigurationSources {
  IAudioDevices& audio;
  CAsioHost* asio = nullptr;  // null: no JACK driver offered
  // The telephone board's channel names; empty without boards.
  std::function<std::vector<std::string>()> telephoneChannels;
};

class CDeviceConfigurationLogic {
 public:
  static constexpr const char* kNoDevice = "(None)";
  static constexpr const char* kMediaFile = "Media File";
  static constexpr const char* kTelephone = "Dialogic Telephone Interface";
  static constexpr const char* kCaption = "Device Configuration";
  static constexpr std::size_t kMaxConnectorChars = 100;
  static constexpr int kMaxDrivers = 10;
  static constexpr int kMaxDriverPorts = 100;

  // sources outlive the logic; device is the device's slot.
  CDeviceConfigurationLogic(int device, DeviceConfigurationSources sources);

  // The lists, the stored choices applied, the login edits.
  void Open();
  void OnInputDeviceChosen(int index);
  void OnOutputDeviceChosen(int index);
  void OnInputConnectorChosen(int index);
  // Text typed into the input connector's edit.
  void OnInputConnectorTyped(const std::string& text);
  void OnOutputConnectorChosen(int index);
  void OnInputChannelChosen(int position);
  void OnOutputChannelChosen(int position);
  // Either login edit changed: both are written.
  void OnLoginEdited(const std::string& name, const std::string& password);
  void OnInputLevelMoved(int level);
  // The window goes: the input level is written (once).
  void OnDestroy();

  const DeviceConfigurationControls& Controls() const { return m_controls; }
  int Device() const { return m_key.Device(); }

 private:
  void LoadDeviceLists();
  std::vector<std::string> TelephoneChannels() const;
  void ApplyInputDevice(bool byUser);
  void ApplyOutputDevice();
  // The driver's port names, the driver loaded only meanwhile.
  std::vector<std::string> DriverPorts(const std::string& device, bool inputs);

  CDeviceRegistry m_key;
  DeviceConfigurationSources m_sources;
  DeviceConfigurationControls m_controls;
  bool m_destroyed = false;
  bool m_opening = false;  // Open applies the stored choices without writing them
};

// "%d%" of a level.
std::string LevelText(int level);
// Whether a device name is a JACK driver's.
bool IsDriverDevice(const std::string& name);

}  // namespace orun
