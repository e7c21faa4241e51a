#pragma once
// The panel computer Deskset runs on, chosen by a command-line option: the
// client type it announces at login, its profile defaults (audio hardware
// and devices, large keys, a maximised touch layout) and its screens. A
// desktop installation is client type 10.
//
// Threads: SetPanelModel runs once at start on the main thread, before any
// other thread reads the code; the code is an atomic all the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/CProfileSettings.h"

namespace orun {

constexpr std::uint8_t kDesktopClientType = 10;

struct PanelModelInfo {
  const char* option;  // "/qx20"
  const char* name;    // "QX-20"
  std::uint8_t code;   // the client type announced at login
  std::uint32_t audioHardware;
  std::uint32_t selectorScaling;
  int screens;
  int screenWidth;
  int screenHeight;
};

// The model of a command-line option (case as typed), or nullptr.
const PanelModelInfo* FindPanelModelByOption(std::string_view option);
// The model of a client type, or nullptr for a desktop or unknown code.
const PanelModelInfo* FindPanelModel(std::uint8_t code);

void SetPanelModel(std::uint8_t code);
std::uint8_t GetPanelModel();
bool IsPanelModel();

struct ScreenGeometry {
  int screens = 0;  // 0 on a desktop: its displays are whatever is attached
  int width = 0;
  int height = 0;
};
ScreenGeometry GetScreenGeometry();

// One profile value and what a default writes into it.
struct ProfileValue {
  std::string name;
  bool isText = false;
  std::uint32_t number = 0;
  std::string text;
  bool operator==(const ProfileValue&) const = default;
};

// The audio device defaults of an audio hardware kind (0 none, 1 or 2) for
// device 1 (the headset) or 2 (the speakerphone), in the order written.
std::vector<ProfileValue> AudioDeviceDefaults(std::uint32_t kind, int device);
void WriteAudioDeviceDefaults(CProfileSettings& profile, std::uint32_t kind, int device);

// What ApplyPanelModelDefaults writes, in its order, for a model whose
// profile holds storedKind in AudioHardware: nothing when it holds the
// model's kind already, so an operator's later changes survive.
std::vector<ProfileValue> PanelModelDefaults(const PanelModelInfo& model, std::uint32_t storedKind);
// Writes the current model's defaults; false when nothing was written.
bool ApplyPanelModelDefaults(CProfileSettings& profile);

// AudioHardware is not 0.
bool HasAudioHardware(CProfileSettings& profile);
// The stored input device of device 1 or 2 is the one the stored kind fits.
bool IsExpectedInputDevice(CProfileSettings& profile, int device);

void WriteProfileValue(CProfileSettings& profile, const ProfileValue& value);

}  // namespace orun
