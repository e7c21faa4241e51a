#pragma once
// The configuration dialog's device lists: every active microphone or
// earphone/speaker of the sound server by its friendly name, "(None)" first,
// less the devices of the panel's own audio hardware and, for outputs, the
// other device's earphone/speaker; then the stored choice selected.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "client/CProfileSettings.h"
#include "deskset/ConfigurationControls.h"
#include "platform/audio/IAudioDevices.h"

namespace orun {

inline constexpr const char* kNoDeviceName = "(None)";

// Exclusion entries of an audio hardware kind: "*text" stands for every
// name that begins with text, any other entry for the name itself; both
// ignore case. A kind other than 1 or 2 excludes what no hardware does.
std::vector<std::string> InputDeviceExclusions(std::uint32_t kind);
std::vector<std::string> OutputDeviceExclusions(std::uint32_t kind);
void RemoveExcludedDevices(CDeviceChoices& choices, const std::vector<std::string>& exclusions);

// device: 1 (headset) or 2 (speakerphone). The connector list is emptied
// and stays so. A failure of the sound server leaves "(None)" alone, with
// nothing selected, and is traced.
void LoadInputDeviceList(IAudioDevices& devices, CProfileSettings& profile, int device,
                         DeviceChoiceControl& microphone, DeviceChoiceControl& connector);
void LoadOutputDeviceList(IAudioDevices& devices, CProfileSettings& profile, int device, DeviceChoiceControl& output);

}  // namespace orun
