/*
 * Keeps the table of panel computers and the code of the current one, and derives screen sizes and
 * profile defaults from them. SetPanelModel has to run first, since the queries about the current
 * model look its code up in the table on each call. Defaults are first built as a list of values
 * and then written in list order, which lets the list be examined without a profile. The audio
 * hardware kind stored in the profile decides whether a model's defaults are written at all.
 */
#include "deskset/PanelModel.h"

#include <array>
#include <atomic>
#include <strings.h>

namespace orun {
namespace {

// The codes are distinct and none equals kDesktopClientType, so a lookup by code finds one model
// at most and a desktop finds none. A new row must keep both rules.
constexpr std::array<PanelModelInfo, 6> kModels{{
    {"/qx20", "QX-20", 13, 1, 96, 1, 800, 600},
    {"/qx21", "QX-21", 15, 2, 96, 1, 800, 600},
    {"/qx30", "QX-30", 14, 2, 96, 1, 800, 600},
    {"/qx22", "QX-22", 20, 2, 124, 2, 1024, 600},
    {"/qx31", "QX-31", 21, 2, 124, 1, 1024, 600},
    {"/qx40", "QX-40", 22, 2, 124, 1, 1024, 600},
}};

// The one model with a second screen keeps its two windows side by side.
constexpr std::uint8_t kTwoScreenModel = 20;

// Starts as the desktop type, so until SetPanelModel runs IsPanelModel is false and
// GetScreenGeometry returns zeros.
std::atomic<std::uint8_t> g_panelModel{kDesktopClientType};

ProfileValue Number(std::string name, std::uint32_t value) { return {std::move(name), false, value, {}}; }
ProfileValue Text(std::string name, std::string value) { return {std::move(name), true, 0, std::move(value)}; }

// Edges are stored as unsigned 32-bit numbers, so a negative one wraps: -1 would be written as
// 4294967295.
void AppendWindowPosition(std::vector<ProfileValue>& values, const std::string& window, const WindowRect& rect) {
  const std::string key = window + "WindowPosition";
  values.push_back(Number(key + "Left", static_cast<std::uint32_t>(rect.left)));
  values.push_back(Number(key + "Top", static_cast<std::uint32_t>(rect.top)));
  values.push_back(Number(key + "Right", static_cast<std::uint32_t>(rect.right)));
  values.push_back(Number(key + "Bottom", static_cast<std::uint32_t>(rect.bottom)));
}

// The input device each kind's hardware brings; kind 0 brings none. The
// names are those of the panel computers' own drivers.
const char* ExpectedInputDevice(std::uint32_t kind) {
  switch (kind) {
    case 1: return "Realtek HD Audio Input";
    case 2: return "USB Audio CODEC";
    default: return nullptr;
  }
}

}  // namespace

const PanelModelInfo* FindPanelModelByOption(std::string_view option) {
  for (const PanelModelInfo& model : kModels) {
    const std::string_view name = model.option;
    // Comparing lengths first keeps "/qx2" from matching "/qx20" and keeps strncasecmp inside the
    // view, which need not end in a null character.
    if (option.size() == name.size() && strncasecmp(option.data(), name.data(), name.size()) == 0) return &model;
  }
  return nullptr;
}

const PanelModelInfo* FindPanelModel(std::uint8_t code) {
  for (const PanelModelInfo& model : kModels) {
    if (model.code == code) return &model;
  }
  return nullptr;
}

void SetPanelModel(std::uint8_t code) { g_panelModel.store(code, std::memory_order_release); }
std::uint8_t GetPanelModel() { return g_panelModel.load(std::memory_order_acquire); }
bool IsPanelModel() { return FindPanelModel(GetPanelModel()) != nullptr; }

ScreenGeometry GetScreenGeometry() {
  const PanelModelInfo* model = FindPanelModel(GetPanelModel());
  if (!model) return {};
  return {model->screens, model->screenWidth, model->screenHeight};
}

// Any device other than 2 is treated as the headset. The first device's names carry no number
// except in the channel values: kind 1 with device 1 gives AudioInputDevice and AudioInputChannel1
// = 2, while device 2 gives AudioInputDevice2 and AudioInputChannel2 = 1.
std::vector<ProfileValue> AudioDeviceDefaults(std::uint32_t kind, int device) {
  const bool second = device == 2;
  const std::string suffix = second ? "2" : "";
  // Channel values name the channel of a shared stereo device: the headset
  // takes 2, the speakerphone 1. Without hardware no channel is chosen.
  const std::uint32_t channel = kind == 0 ? 0 : second ? 1 : 2;
  const char* hardwareInput = ExpectedInputDevice(kind);
  const std::string input = hardwareInput ? hardwareInput : "(None)";
  std::string pin, output = "(None)";
  // Stays for kinds other than 1 and 2, along with the empty pin and the "(None)" output.
  std::uint32_t level = 15;
  if (kind == 1) {
    pin = "Mic Volume";
    output = "DirectSound: Realtek HD Audio output";
    level = 60;
  } else if (kind == 2) {
    pin = "Microphone";
    output = "DirectSound: USB Audio CODEC";
    level = 60;
  }
  return {
      Text("AudioInputDevice" + suffix, input),
      Text("AudioInputPin" + suffix, pin),
      Number("AudioInputLevel" + suffix, level),
      Number(second ? "AudioInputChannel2" : "AudioInputChannel1", channel),
      Text("AudioOutputDevice" + suffix, output),
      Number(second ? "AudioOutputChannel2" : "AudioOutputChannel1", channel),
  };
}

void WriteProfileValue(CProfileSettings& profile, const ProfileValue& value) {
  if (value.isText) {
    profile.WriteString(value.name, value.text);
  } else {
    profile.WriteDword(value.name, value.number);
  }
}

void WriteAudioDeviceDefaults(CProfileSettings& profile, std::uint32_t kind, int device) {
  for (const ProfileValue& value : AudioDeviceDefaults(kind, device)) WriteProfileValue(profile, value);
}

std::vector<ProfileValue> PanelModelDefaults(const PanelModelInfo& model, std::uint32_t storedKind) {
  std::vector<ProfileValue> values;
  // Kinds are compared, not models: QX-20 and QX-30 both have kind 1, so switching between them on
  // one profile yields nothing, while a change to QX-22, kind 2, yields the full list.
  if (storedKind == model.audioHardware) return values;
  values.push_back(Number("AudioHardware", model.audioHardware));
  values.push_back(Text("GraphicScheme", "Large"));
  // These eight values bring the list to 26; the other models get 18. The second window starts at
  // 1024, just right of the first one's edge at 1023.
  if (model.code == kTwoScreenModel) {
    AppendWindowPosition(values, "Main", {0, 0, 1023, 799});
    AppendWindowPosition(values, "SplitScreen", {1024, 0, 2047, 799});
  }
  values.push_back(Number("SelectorScaling", model.selectorScaling));
  values.push_back(Number("MaximizeWindow", 1));
  values.push_back(Number("AlwaysOnTop", 1));
  values.push_back(Number("TouchScreen", 1));
  for (int device = 1; device <= 2; ++device) {
    for (ProfileValue& value : AudioDeviceDefaults(model.audioHardware, device)) values.push_back(std::move(value));
  }
  return values;
}

bool ApplyPanelModelDefaults(CProfileSettings& profile) {
  const PanelModelInfo* model = FindPanelModel(GetPanelModel());
  if (!model) return false;
  // The stored kind must be read before the loop below, which overwrites AudioHardware along with
  // the rest.
  const std::vector<ProfileValue> values = PanelModelDefaults(*model, profile.GetAudioHardware());
  for (const ProfileValue& value : values) WriteProfileValue(profile, value);
  return !values.empty();
}

bool HasAudioHardware(CProfileSettings& profile) { return profile.GetAudioHardware() != 0; }

bool IsExpectedInputDevice(CProfileSettings& profile, int device) {
  const char* expected = ExpectedInputDevice(profile.GetAudioHardware());
  // Kinds without a known device give null, and the test stops there before comparing the name.
  return expected && profile.GetAudioInputDevice(device) == expected;
}

}  // namespace orun
