/*
 * Fills the dialog's device lists in a fixed order: list the devices, strip the excluded ones,
 * then select the stored choice. The order matters because a selection is an index, which a later
 * removal would shift. Both loaders share the filling step and stop when it fails, which leaves
 * the list with nothing selected. Output lists also lose the device stored for the other audio
 * device.
 */
#include "deskset/ConfigurationDeviceLists.h"

#include "audio/EndpointEnumeration.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

// The panel defaults' output names begin with "DirectSound: "; the same
// device may be listed without it.
constexpr std::size_t kOutputPrefixChars = 13;

// Empties the list to "(None)" alone and adds every device's friendly name.
// False when the list must stay as it stands: the server could not be
// listed, or a name could not be read (the devices before it stay).
bool FillDeviceList(IAudioDevices& devices, AudioDirection direction, const char* who, DeviceChoiceControl& list) {
  ReleaseComboBoxMonikers(list.choices);
  list.choices.InsertAt(0, DeviceChoice{kNoDeviceName, {}});
  // Cleared before the first call that can fail, so an early return never leaves an index into the
  // old list.
  list.selection = -1;
  if (devices.Connect() != 0) {
    TracePrint("CConfigurationDlg::%s: CoCreateInstance() failed\n", who);
    return false;
  }
  std::vector<AudioDeviceInfo> collection;
  if (devices.ListDevices(direction, collection) != 0) {
    TracePrint("CConfigurationDlg::%s: EnumAudioEndpoints() failed\n", who);
    return false;
  }
  for (std::size_t i = 0; i < collection.size(); ++i) {
    const std::optional<std::string> name = GetDeviceName(collection, static_cast<int>(i));
    if (!name) return false;
    TracePrint("    %d:  %s", static_cast<int>(i), name->c_str());
    AddFilterToComboBoxWithMoniker(*name, collection[i].name, list.choices);
  }
  return true;
}

// A stored device that is not in the list, unplugged or excluded for example, falls back to
// "(None)".
void SelectStored(DeviceChoiceControl& list, const std::string& stored) {
  const int index = list.choices.FindExact(stored);
  list.selection = index >= 0 ? index : list.choices.FindExact(kNoDeviceName);
}

// Takes out one entry at most; a name that is not listed changes nothing.
void RemoveFirst(CDeviceChoices& choices, const std::string& name) {
  const int index = choices.FindExact(name);
  if (index >= 0) choices.RemoveAt(static_cast<std::size_t>(index));
}

}  // namespace

std::vector<std::string> InputDeviceExclusions(std::uint32_t kind) {
  switch (kind) {
    case 1: return {"*Realtek HD"};
    case 2: return {"*Realtek HD", "USB Audio CODEC"};
    default: return {};
  }
}

// The first three entries apply to every kind. Kind 1 adds one more and kind 2 adds two, so kind 2
// excludes all that kind 1 does.
std::vector<std::string> OutputDeviceExclusions(std::uint32_t kind) {
  std::vector<std::string> entries{"*Default", "*CyberLink", "*Sonic"};
  if (kind == 1 || kind == 2) entries.push_back("*Realtek HD");
  if (kind == 2) entries.push_back("USB Audio CODEC");
  return entries;
}

void RemoveExcludedDevices(CDeviceChoices& choices, const std::vector<std::string>& exclusions) {
  for (const std::string& entry : exclusions) {
    const bool prefix = !entry.empty() && entry.front() == '*';
    // "*Realtek HD" becomes the prefix "Realtek HD", which also matches "Realtek HD Audio"; "USB
    // Audio CODEC" has no star and must match the whole name.
    const std::string text = prefix ? entry.substr(1) : entry;
    // Runs from the end because RemoveAt shifts the later entries down. With three items i takes
    // 2, 1 and 0, and the test before the decrement keeps the unsigned index from wrapping.
    for (std::size_t i = choices.Items().size(); i-- > 0;) {
      const std::string& name = choices.Items()[i].name;
      if (prefix ? StartsWithIgnoringCase(name, text) : EqualsIgnoringCase(name, text)) choices.RemoveAt(i);
    }
  }
}

void LoadInputDeviceList(IAudioDevices& devices, CProfileSettings& profile, int device,
                         DeviceChoiceControl& microphone, DeviceChoiceControl& connector) {
  ReleaseComboBoxMonikers(connector.choices);
  connector.selection = -1;
  if (!FillDeviceList(devices, AudioDirection::Capture, "LoadInputDeviceList", microphone)) return;
  RemoveExcludedDevices(microphone.choices, InputDeviceExclusions(profile.GetAudioHardware()));
  SelectStored(microphone, profile.GetAudioInputDevice(device));
}

void LoadOutputDeviceList(IAudioDevices& devices, CProfileSettings& profile, int device, DeviceChoiceControl& output) {
  if (!FillDeviceList(devices, AudioDirection::Render, "LoadOutputDeviceList", output)) return;
  RemoveExcludedDevices(output.choices, OutputDeviceExclusions(profile.GetAudioHardware()));
  // One earphone/speaker cannot serve both devices.
  const std::string other = profile.GetAudioOutputDevice(device == 1 ? 2 : 1);
  // Without this test an unset other device would remove the "(None)" row itself.
  if (other != kNoDeviceName) {
    RemoveFirst(output.choices, other);
    // "DirectSound: Speakers" is also looked up as "Speakers". The size test keeps substr within
    // the name and skips names with nothing after the 13 characters.
    if (other.size() > kOutputPrefixChars) RemoveFirst(output.choices, other.substr(kOutputPrefixChars));
  }
  SelectStored(output, profile.GetAudioOutputDevice(device));
}

}  // namespace orun
