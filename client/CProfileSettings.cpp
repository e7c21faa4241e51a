/*
 * Reads and writes the program's settings as named registry values below the selected profile's
 * machine and user paths. The selection is shared by the whole process and guarded by one mutex,
 * while each object has its own m_keys. Each access goes through Open, which hands the current
 * paths to m_keys first, so a call to SelectProfile reaches existing objects at their next access.
 * The typed getters and setters are built on a few helpers that supply a fallback when a value
 * cannot be read, and some of them also store that fallback.
 */
#include "client/CProfileSettings.h"

#include <mutex>

#include "common/records/KeySettings.h"
#include "platform/Ipv4Text.h"
#include "platform/registry/RegistryProfile.h"

namespace orun {
namespace {

constexpr std::string_view kProgram = "Deskset";

struct SelectedProfile {
  std::string name;  // empty for "Default"
  std::string machinePath = RegistryProgramKeyPath(kProgram) + "\\" + std::string(kDefaultProfileName);
  // Relies on machinePath being declared, and so initialized, before it. Until SelectProfile runs,
  // both paths name the default profile.
  std::string userPath = machinePath;
};

std::mutex g_profileMutex;
// Built at first use rather than at program start. The reference is valid only under
// g_profileMutex, so callers must lock before they call and finish with it before they unlock.
SelectedProfile& Selected() {
  static SelectedProfile selected;  // guarded by g_profileMutex
  return selected;
}

// Only 2 picks the second name; any other number, 0 included, falls back to the first.
const char* Pick(int selection, const char* first, const char* second) { return selection == 2 ? second : first; }

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

void CProfileSettings::SelectProfile(std::string_view commandLineProfile) {
  // The choice is made before the lock is taken, so the mutex is held only for the assignment and
  // name and paths change together.
  const RegistryProfile profile = ChooseRegistryProfile(kProgram, commandLineProfile, kMaxProfileChars);
  std::lock_guard lock(g_profileMutex);
  Selected() = {profile.name, profile.machinePath, profile.userPath};
}

std::string CProfileSettings::GetProfileName() {
  std::lock_guard lock(g_profileMutex);
  return Selected().name;
}

bool CProfileSettings::Open() {
  {
    // The inner scope ends the lock before the keys are opened, so registry access does not hold
    // up other threads that ask for the profile.
    std::lock_guard lock(g_profileMutex);
    m_keys.SetPaths(Selected().machinePath, Selected().userPath);
  }
  return m_keys.Open();
}

void CProfileSettings::Close() { m_keys.Close(); }

bool CProfileSettings::ReadDword(std::string_view name, std::uint32_t& value) {
  // Opening before each access also makes the object usable again after Close. The result is not
  // checked here, as the read itself answers whether a value was obtained.
  Open();
  return m_keys.ReadDword(name, value);
}

bool CProfileSettings::ReadString(std::string_view name, std::string& text, std::size_t maxChars) {
  Open();
  return m_keys.ReadString(name, text, maxChars);
}

bool CProfileSettings::WriteDword(std::string_view name, std::uint32_t value) {
  Open();
  return m_keys.WriteDword(name, value);
}

bool CProfileSettings::WriteString(std::string_view name, std::string_view text) {
  Open();
  return m_keys.WriteString(name, text);
}

// Falls back whenever the read fails. With storeFallback the default is also written, which makes
// the setting visible in the registry for editing; a failed write does not change the answer.
std::uint32_t CProfileSettings::DwordOr(std::string_view name, std::uint32_t fallback, bool storeFallback) {
  std::uint32_t value = 0;
  if (ReadDword(name, value)) return value;
  if (storeFallback) WriteDword(name, fallback);
  return fallback;
}

std::string CProfileSettings::TextOr(std::string_view name, std::string_view fallback) {
  std::string text;
  // A text that was read successfully is returned even when it is empty; the fallback stands in
  // only for a failed read.
  return ReadString(name, text) ? text : std::string(fallback);
}

std::string CProfileSettings::GetServerIPAddress() { return TextOr("ServerIPAddress"); }
bool CProfileSettings::SetServerIPAddress(std::string_view address) { return WriteString("ServerIPAddress", address); }
std::uint32_t CProfileSettings::GetServerIPAddressValue() { return Ipv4FromText(GetServerIPAddress()); }
bool CProfileSettings::SetServerIPAddressValue(std::uint32_t address) {
  return SetServerIPAddress(address ? Ipv4ToText(address) : std::string());
}
std::uint32_t CProfileSettings::GetDataIpPort() { return DwordOr("DataIpPort", kDefaultDataIpPort, true); }
bool CProfileSettings::SetDataIpPort(std::uint32_t port) { return WriteDword("DataIpPort", port); }

std::string CProfileSettings::GetSecondaryServerIpAddress() { return TextOr("SecondaryServerIpAddress"); }
bool CProfileSettings::SetSecondaryServerIpAddress(std::string_view address) {
  return WriteString("SecondaryServerIpAddress", address);
}
std::uint32_t CProfileSettings::GetSecondaryServerIpAddressValue() {
  return Ipv4FromText(GetSecondaryServerIpAddress());
}
bool CProfileSettings::SetSecondaryServerIpAddressValue(std::uint32_t address) {
  return SetSecondaryServerIpAddress(address ? Ipv4ToText(address) : std::string());
}
std::uint32_t CProfileSettings::GetSecondaryServerIpPort() {
  // Unlike the primary port, the default is returned without being stored.
  return DwordOr("SecondaryServerIpPort", kDefaultDataIpPort);
}
bool CProfileSettings::SetSecondaryServerIpPort(std::uint32_t port) { return WriteDword("SecondaryServerIpPort", port); }

std::string CProfileSettings::GetClientIPAddress() { return TextOr("ClientIPAddress"); }
bool CProfileSettings::SetClientIPAddress(std::string_view address) { return WriteString("ClientIPAddress", address); }

void CProfileSettings::GetLoginCredentials(std::string& userName, std::string& password) {
  userName = TextOr("UserName");
  Open();
  // A failed read clears the password, so the caller never goes on with what the string held
  // before. Open is called explicitly because the secret functions are used on m_keys directly.
  if (!m_keys.ReadSecret("Password", password)) password.clear();
}

bool CProfileSettings::SetLoginCredentials(std::string_view userName, std::string_view password) {
  const bool nameStored = WriteString("UserName", userName);
  Open();
  // The secret is written first and nameStored tested second, so a failed user name does not keep
  // the password from being stored. True means both were.
  return m_keys.WriteSecret("Password", password) && nameStored;
}

bool CProfileSettings::ApplyKeySettings(std::string& error) {
  Open();
  // LoadKeySettings fetches each value by name through this callback, which captures this object
  // by reference and reads from the keys opened above.
  return LoadKeySettings([&](std::string_view name) { return m_keys.ReadSecretValue(name); }, error);
}

bool CProfileSettings::GetAutomaticLogin() { return Flag("AutomaticLogin", false); }
bool CProfileSettings::SetAutomaticLogin(bool on) { return SetFlag("AutomaticLogin", on); }
bool CProfileSettings::GetUseDomainAuthentication() { return Flag("UseDomainAuthentication", false); }
bool CProfileSettings::SetUseDomainAuthentication(bool on) { return SetFlag("UseDomainAuthentication", on); }

std::string CProfileSettings::GetAudioInputDevice(int selection) {
  // Trailing spaces are dropped on reading only, as the name is later looked up among the device
  // names: "Headset  " is returned as "Headset". The setter stores the text as given.
  return WithoutTrailingBlanks(TextOr(Pick(selection, "AudioInputDevice", "AudioInputDevice2")));
}
bool CProfileSettings::SetAudioInputDevice(int selection, std::string_view device) {
  return WriteString(Pick(selection, "AudioInputDevice", "AudioInputDevice2"), device);
}
std::string CProfileSettings::GetAudioInputPin(int selection) {
  return TextOr(Pick(selection, "AudioInputPin", "AudioInputPin2"), "Microphone");
}
bool CProfileSettings::SetAudioInputPin(int selection, std::string_view pin) {
  return WriteString(Pick(selection, "AudioInputPin", "AudioInputPin2"), pin);
}
std::uint32_t CProfileSettings::GetAudioInputChannel(int selection) {
  // Here the first selection's value name ends in 1, unlike the device, pin and level names, which
  // have no suffix. Getter and setter must agree on it.
  return DwordOr(Pick(selection, "AudioInputChannel1", "AudioInputChannel2"), 0);
}
bool CProfileSettings::SetAudioInputChannel(int selection, std::uint32_t channel) {
  return WriteDword(Pick(selection, "AudioInputChannel1", "AudioInputChannel2"), channel);
}
std::uint32_t CProfileSettings::GetAudioInputLevel(int selection) {
  constexpr std::uint32_t kDefaultLevel = 15;
  const std::uint32_t level = DwordOr(Pick(selection, "AudioInputLevel", "AudioInputLevel2"), kDefaultLevel);
  // A stored 0 counts as not set, so a level of 0 written by SetAudioInputLevel reads back as 15.
  return level ? level : kDefaultLevel;
}
bool CProfileSettings::SetAudioInputLevel(int selection, std::uint32_t level) {
  return WriteDword(Pick(selection, "AudioInputLevel", "AudioInputLevel2"), level);
}
std::string CProfileSettings::GetAudioOutputDevice(int selection) {
  return WithoutTrailingBlanks(TextOr(Pick(selection, "AudioOutputDevice", "AudioOutputDevice2")));
}
bool CProfileSettings::SetAudioOutputDevice(int selection, std::string_view device) {
  return WriteString(Pick(selection, "AudioOutputDevice", "AudioOutputDevice2"), device);
}
std::uint32_t CProfileSettings::GetAudioOutputChannel(int selection) {
  return DwordOr(Pick(selection, "AudioOutputChannel1", "AudioOutputChannel2"), 0);
}
bool CProfileSettings::SetAudioOutputChannel(int selection, std::uint32_t channel) {
  return WriteDword(Pick(selection, "AudioOutputChannel1", "AudioOutputChannel2"), channel);
}
std::int32_t CProfileSettings::GetAudioOutputVolume() {
  // Negated in unsigned arithmetic: any stored number reads without overflow.
  return static_cast<std::int32_t>(0u - DwordOr("AudioOutputVolume", 0));
}
bool CProfileSettings::SetAudioOutputVolume(std::int32_t volume) {
  // Stored with the sign turned: volume -600 is kept as 600, and the getter turns it back to -600.
  // Change both together.
  return WriteDword("AudioOutputVolume", 0u - static_cast<std::uint32_t>(volume));
}

std::uint32_t CProfileSettings::GetAudioHardware() { return DwordOr("AudioHardware", 0, true); }
bool CProfileSettings::SetAudioHardware(std::uint32_t kind) { return WriteDword("AudioHardware", kind); }
bool CProfileSettings::GetDisplayStatusWindow() { return Flag("DisplayStatusWindow", false); }
bool CProfileSettings::SetDisplayStatusWindow(bool on) { return SetFlag("DisplayStatusWindow", on); }
bool CProfileSettings::GetAlwaysOnTop() { return Flag("AlwaysOnTop", true); }
bool CProfileSettings::SetAlwaysOnTop(bool on) { return SetFlag("AlwaysOnTop", on); }
bool CProfileSettings::GetMaximizeWindow() { return Flag("MaximizeWindow", false); }
bool CProfileSettings::SetMaximizeWindow(bool on) { return SetFlag("MaximizeWindow", on); }
bool CProfileSettings::GetTouchScreen() { return Flag("TouchScreen", false); }
bool CProfileSettings::SetTouchScreen(bool on) { return SetFlag("TouchScreen", on); }
std::string CProfileSettings::GetGraphicScheme() { return TextOr("GraphicScheme"); }
bool CProfileSettings::SetGraphicScheme(std::string_view scheme) { return WriteString("GraphicScheme", scheme); }
std::string CProfileSettings::GetSelectorStyle() { return TextOr("SelectorStyle"); }
bool CProfileSettings::SetSelectorStyle(std::string_view style) { return WriteString("SelectorStyle", style); }
std::uint32_t CProfileSettings::GetSelectorScaling() { return DwordOr("SelectorScaling", 100, true); }
bool CProfileSettings::SetSelectorScaling(std::uint32_t percent) { return WriteDword("SelectorScaling", percent); }

WindowRect CProfileSettings::GetWindowPosition(std::string_view windowKey) {
  const std::string key(windowKey);
  const auto side = [&](const char* suffix) {
    // Coordinates pass through an unsigned value and back, so a window left of the main screen
    // survives: -8 is stored as 4294967288 and read as -8. A missing side reads as 0.
    return static_cast<std::int32_t>(DwordOr(key + "WindowPosition" + suffix, 0));
  };
  return {side("Left"), side("Top"), side("Right"), side("Bottom")};
}

bool CProfileSettings::SetWindowPosition(std::string_view windowKey, const WindowRect& rect) {
  const std::string key = std::string(windowKey) + "WindowPosition";
  bool ok = WriteDword(key + "Left", static_cast<std::uint32_t>(rect.left));
  // The write stands before && ok, so each side is attempted even after an earlier one failed, and
  // the result still reports the failure.
  ok = WriteDword(key + "Top", static_cast<std::uint32_t>(rect.top)) && ok;
  // A right or bottom of 0 is not written, so a caller that knows only the upper left corner
  // leaves the stored values in place.
  if (rect.right) ok = WriteDword(key + "Right", static_cast<std::uint32_t>(rect.right)) && ok;
  if (rect.bottom) ok = WriteDword(key + "Bottom", static_cast<std::uint32_t>(rect.bottom)) && ok;
  return ok;
}

}  // namespace orun
