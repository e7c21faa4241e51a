/*
 * Reads and writes the settings of one device, or of the profile itself when the number is
 * kProfileKey, as values of a registry key. The key is opened on first use and the handle is kept
 * in m_key until Close or Delete. Readers go through Open and fall back to an empty text or a
 * default. Some setters go through Create and make a missing key, while others, such as the user
 * name, require that it exists. The password is kept apart, under the same path in the per-user
 * root, so reading, writing and deleting a device can involve two roots.
 */
#include "portlink/CDeviceRegistry.h"

#include <cstdio>

#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "platform/Ipv4Text.h"
#include "portlink/PortlinkRegistryProfile.h"

namespace orun {
namespace {

// Room the readers give device and connector names, addresses and the like.
constexpr std::size_t kMaxTextChars = 255;
// A former AudioInputPin was read with room for 100 characters.
constexpr std::size_t kMaxInputPinChars = 100;
constexpr std::uint32_t kDefaultSecondaryServerIpPort = 1000;

// Three digits with leading zeros: device 7 gets the key "007". The profile has no such name, so
// callers sort out kProfileKey first.
std::string DeviceKeyName(int device) {
  char name[8];
  std::snprintf(name, sizeof name, "%03d", device);
  return name;
}

// The existing key, writable when its root is; false when it is missing.
bool OpenExisting(CRegistryKey& key, RegistryRoot root, const std::string& path) {
  // The probe comes first because Create would make a missing key. When Create fails, as it may
  // for a root that cannot be written, the probe's handle is used, and the settings can still be
  // read.
  CRegistryKey probe;
  if (!probe.Open(root, path)) return false;
  if (!key.Create(root, path)) key = probe;
  return true;
}

}  // namespace

// A refused number does not stop construction. KeyPath then has no result, so opening fails, reads
// give empty texts or defaults, and writes return false.
CDeviceRegistry::CDeviceRegistry(int device) : m_device(device) {
  if (!IsValidDevice()) TracePrint("***ERROR*** Device number %d refused: devices are numbered 0 to 99", device);
}

// The profile's own path for kProfileKey, otherwise the device's subkey below it. There is no path
// when the number is invalid or no root is available.
std::optional<std::string> CDeviceRegistry::KeyPath() const {
  if (!IsValidDevice()) return std::nullopt;
  const PortlinkRegistryLocation location = GetPortlinkRegistryLocation();
  if (!location.root) return std::nullopt;
  if (m_device == kProfileKey) return location.profilePath;
  return location.profilePath + "\\" + DeviceKeyName(m_device);
}

bool CDeviceRegistry::Open() {
  if (m_key.IsOpen()) return true;
  const auto path = KeyPath();
  // The root can be dereferenced because path has a value just when KeyPath found a root; the
  // check of path must stay in front.
  return path && OpenExisting(m_key, *GetPortlinkRegistryLocation().root, *path);
}

bool CDeviceRegistry::Create() {
  // A handle that is already open is not opened anew: if Open got it for reading alone, this
  // returns false, and so do the setters built on Create, until Close.
  if (m_key.IsOpen()) return m_key.IsWritable();
  const auto path = KeyPath();
  return path && m_key.Create(*GetPortlinkRegistryLocation().root, *path);
}

void CDeviceRegistry::Close() { m_key.Close(); }

// This query can delete. A device whose user name is empty or missing counts as absent, and its
// key is removed; the profile key is exempt.
bool CDeviceRegistry::Exists() {
  if (!IsValidDevice()) return false;
  std::string name;
  // A key that cannot be opened counts as NotFound, so Delete runs for it too and also clears a
  // password left behind in the per-user root.
  const RegistryResult result = Open() ? m_key.QueryString("UserName", name) : RegistryResult::NotFound;
  if (result == RegistryResult::Ok && !name.empty()) return true;
  if (result == RegistryResult::Ok || result == RegistryResult::NotFound) {
    if (m_device != kProfileKey) (void)Delete();
    return false;
  }
  // A user name that is there but cannot be used (not text, or a file that
  // cannot be read) is the user's to mend: nothing is deleted.
  TracePrint("Device %03d: UserName cannot be read; the device is kept", m_device);
  // A user name of the wrong type still counts as a device; other read errors report false, but
  // nothing is deleted.
  return result == RegistryResult::WrongType;
}

bool CDeviceRegistry::Delete() {
  // Refusing the profile key protects the keys of all devices, which lie below it.
  if (m_device == kProfileKey || !IsValidDevice()) return false;
  // The own handle is given up before its key goes; a later read or write opens the key again.
  Close();
  const PortlinkRegistryLocation location = GetPortlinkRegistryLocation();
  if (!location.root) return false;
  const std::string sub = DeviceKeyName(m_device);
  CRegistryKey profile;
  // The result tells about the key in the chosen root; whether a password was there to delete does
  // not change it.
  const bool deleted = OpenExisting(profile, *location.root, location.profilePath) && profile.DeleteSubKey(sub);
  // The password lives in the per-user root and goes with the device.
  CRegistryKey secrets;
  // When the chosen root is the per-user one, the password lies in the key just deleted, and no
  // second pass is needed.
  if (*location.root != RegistryRoot::User && OpenExisting(secrets, RegistryRoot::User, location.profilePath)) {
    (void)secrets.DeleteSubKey(sub);
  }
  return deleted;
}

bool CDeviceRegistry::ReadDword(std::string_view name, std::uint32_t& value) {
  return Open() && m_key.QueryDword(name, value) == RegistryResult::Ok;
}

// Creates the key when it is missing, so writing one value is enough to make a new device's key.
bool CDeviceRegistry::WriteDword(std::string_view name, std::uint32_t value) {
  return Create() && m_key.SetDword(name, value);
}

bool CDeviceRegistry::ReadString(std::string_view name, std::string& text, std::size_t maxChars) {
  if (Open() && m_key.QueryString(name, text, maxChars) == RegistryResult::Ok) return true;
  // Clears whatever the failed query may have left, so callers can return the text without
  // checking the result.
  text.clear();
  return false;
}

bool CDeviceRegistry::WriteString(std::string_view name, std::string_view text) {
  return Create() && m_key.SetString(name, text);
}

// Unlike WriteDword, this fails for a missing key, so storing a minor value cannot bring a key
// into being.
bool CDeviceRegistry::WriteExistingDword(std::string_view name, std::uint32_t value) {
  return Open() && m_key.SetDword(name, value);
}

bool CDeviceRegistry::WriteExistingString(std::string_view name, std::string_view text) {
  return Open() && m_key.SetString(name, text);
}

std::string CDeviceRegistry::ReadText(std::string_view name, std::size_t maxChars) {
  std::string text;
  (void)ReadString(name, text, maxChars);
  return text;
}

// Device names are compared whole against the offered lists, where trailing blanks would prevent a
// match.
std::string CDeviceRegistry::ReadDeviceName(std::string_view name) {
  std::string text = ReadText(name, kMaxTextChars);
  TrimTrailingWhitespace(text);
  return text;
}

// --- Profile key ---

std::string CDeviceRegistry::GetServerIPAddress() { return ReadText("ServerIPAddress", kMaxTextChars); }
bool CDeviceRegistry::SetServerIPAddress(std::string_view address) { return WriteString("ServerIPAddress", address); }

std::uint32_t CDeviceRegistry::GetServerIPAddressValue() { return Ipv4FromText(GetServerIPAddress()); }
bool CDeviceRegistry::SetServerIPAddressValue(std::uint32_t address) {
  return SetServerIPAddress(address == 0 ? std::string() : Ipv4ToText(address));
}

std::string CDeviceRegistry::GetClientIPAddress() { return ReadText("ClientIPAddress", kMaxTextChars); }
bool CDeviceRegistry::SetClientIPAddress(std::string_view address) { return WriteString("ClientIPAddress", address); }

// Reading has a side effect: a missing port is written with its default, which also creates the
// key if needed. The default is returned even when that write fails.
std::uint32_t CDeviceRegistry::GetDataIpPort() {
  std::uint32_t port = 0;
  if (ReadDword("DataIpPort", port)) return port;
  (void)SetDataIpPort(kDefaultDataIpPort);
  return kDefaultDataIpPort;
}
bool CDeviceRegistry::SetDataIpPort(std::uint32_t port) { return WriteDword("DataIpPort", port); }

std::string CDeviceRegistry::GetSecondaryServerIpAddress() {
  return ReadText("SecondaryServerIpAddress", kMaxTextChars);
}
bool CDeviceRegistry::SetSecondaryServerIpAddress(std::string_view address) {
  return WriteExistingString("SecondaryServerIpAddress", address);
}

std::uint32_t CDeviceRegistry::GetSecondaryServerIpAddressValue() {
  return Ipv4FromText(GetSecondaryServerIpAddress());
}
bool CDeviceRegistry::SetSecondaryServerIpAddressValue(std::uint32_t address) {
  return SetSecondaryServerIpAddress(address == 0 ? std::string() : Ipv4ToText(address));
}

std::uint32_t CDeviceRegistry::GetSecondaryServerIpPort() {
  std::uint32_t port = 0;
  // The default is returned but not stored, unlike the data port's.
  return ReadDword("SecondaryServerIpPort", port) ? port : kDefaultSecondaryServerIpPort;
}
bool CDeviceRegistry::SetSecondaryServerIpPort(std::uint32_t port) {
  return WriteExistingDword("SecondaryServerIpPort", port);
}

namespace {

// The order must match the field arrays in the two functions below. Left and top come first, so
// stopping after two entries leaves out the size.
constexpr const char* kPositionNames[] = {"WindowPositionLeft", "WindowPositionTop", "WindowPositionRight",
                                          "WindowPositionBottom"};

}  // namespace

// A window "Main" is read from "MainWindowPositionLeft" and so on. A missing value gives 0;
// without withSize, right and bottom of rect are not touched.
void CDeviceRegistry::GetWindowPosition(std::string_view window, WindowRect& rect, bool withSize) {
  std::int32_t* fields[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  for (int i = 0; i < (withSize ? 4 : 2); ++i) {
    std::uint32_t value = 0;
    *fields[i] = ReadDword(std::string(window) + kPositionNames[i], value) ? static_cast<std::int32_t>(value) : 0;
  }
}

bool CDeviceRegistry::SetWindowPosition(std::string_view window, const WindowRect& rect, bool withSize) {
  const std::int32_t fields[] = {rect.left, rect.top, rect.right, rect.bottom};
  bool written = true;
  for (int i = 0; i < (withSize ? 4 : 2); ++i) {
    // The write stands before "&& written" so that the remaining fields are still tried after one
    // fails. Negative coordinates survive the unsigned storage: -8 is kept as 4294967288 and read
    // back as -8.
    written = WriteExistingDword(std::string(window) + kPositionNames[i], static_cast<std::uint32_t>(fields[i])) &&
              written;
  }
  return written;
}

// --- Device key ---

std::string CDeviceRegistry::GetUserName() { return ReadText("UserName", kMaxLoginChars); }
// Gives more room than GetUserName, so that a name too long for a login can still be shown in the
// configuration window.
std::string CDeviceRegistry::GetStoredUserName() { return ReadText("UserName", kMaxTextChars); }
bool CDeviceRegistry::SetUserName(std::string_view name) { return WriteExistingString("UserName", name); }

std::string CDeviceRegistry::GetPassword() {
  const auto path = KeyPath();
  CRegistryKey secrets;
  std::string password;
  // The device's key in the chosen root must open as well, so a password left over in the per-user
  // root is not returned for a device that is gone.
  if (!Open() || !path || !secrets.Open(RegistryRoot::User, *path) ||
      secrets.QueryString("Password", password, kMaxLoginChars) != RegistryResult::Ok) {
    return {};
  }
  return password;
}

bool CDeviceRegistry::SetPassword(std::string_view password) {
  // Only for a key that exists in the chosen root; the secret itself goes to
  // the same path of the per-user root.
  const auto path = KeyPath();
  CRegistryKey secrets;
  return Open() && path && secrets.Create(RegistryRoot::User, *path) && secrets.SetString("Password", password);
}

bool CDeviceRegistry::GetAutomaticLogin() {
  std::uint32_t on = 0;
  return ReadDword("AutomaticLogin", on) && on != 0;
}
bool CDeviceRegistry::SetAutomaticLogin(bool on) { return WriteDword("AutomaticLogin", on ? 1 : 0); }

std::string CDeviceRegistry::GetAudioInputDevice(int number) {
  return number == kPrimaryAudio ? ReadDeviceName("AudioInputDevice") : std::string();
}
bool CDeviceRegistry::SetAudioInputDevice(std::string_view name) { return WriteString("AudioInputDevice", name); }

std::string CDeviceRegistry::GetAudioInputConnector(int number) {
  if (number != kPrimaryAudio) return {};
  std::string connector;
  // A connector that is stored but empty counts as found, and the former value is then not looked
  // at.
  if (ReadString("AudioInputConnector", connector, kMaxTextChars)) return connector;
  std::string pin;
  if (!ReadString("AudioInputPin", pin, kMaxInputPinChars)) return {};
  // Moves the former value to its new name. The old one is deleted after the new one is written,
  // so a failed write loses nothing and the move is tried again at the next read.
  if (SetAudioInputConnector(pin)) (void)m_key.DeleteValue("AudioInputPin");
  return pin;
}
bool CDeviceRegistry::SetAudioInputConnector(std::string_view name) {
  return WriteString("AudioInputConnector", name);
}

std::uint32_t CDeviceRegistry::GetAudioInputChannel() {
  std::uint32_t channel = 0;
  return ReadDword("AudioInputChannel", channel) ? channel : 0;
}
bool CDeviceRegistry::SetAudioInputChannel(std::uint32_t channel) { return WriteDword("AudioInputChannel", channel); }

std::uint32_t CDeviceRegistry::GetAudioInputLevel(int number) {
  std::uint32_t level = 0;
  // A stored 0 is treated like a missing level and gives the default, as does a number other than
  // the primary one.
  if (number != kPrimaryAudio || !ReadDword("AudioInputLevel", level) || level == 0) return kDefaultAudioInputLevel;
  return level;
}
bool CDeviceRegistry::SetAudioInputLevel(std::uint32_t level) { return WriteDword("AudioInputLevel", level); }

std::string CDeviceRegistry::GetAudioOutputDevice(int number) {
  if (number == kPrimaryAudio) return ReadDeviceName("AudioOutputDevice");
  // The second output is shared: it is read from the profile key, whichever device this object
  // stands for.
  CDeviceRegistry profile(kProfileKey);
  return profile.ReadDeviceName("AudioOutputDevice2");
}
bool CDeviceRegistry::SetAudioOutputDevice(std::string_view name) { return WriteString("AudioOutputDevice", name); }

std::string CDeviceRegistry::GetAudioOutputConnector() { return ReadText("AudioOutputConnector", kMaxTextChars); }
bool CDeviceRegistry::SetAudioOutputConnector(std::string_view name) {
  return WriteString("AudioOutputConnector", name);
}

std::uint32_t CDeviceRegistry::GetAudioOutputChannel() {
  std::uint32_t channel = 0;
  return ReadDword("AudioOutputChannel", channel) ? channel : 0;
}
bool CDeviceRegistry::SetAudioOutputChannel(std::uint32_t channel) {
  return WriteDword("AudioOutputChannel", channel);
}

std::int32_t CDeviceRegistry::GetAudioOutputVolume() {
  std::uint32_t stored = 0;
  // The volume is stored with its sign turned: -1200 is kept as 1200 and read back as -1200. The
  // unsigned subtraction has no overflow, even for the lowest 32-bit value.
  return ReadDword("AudioOutputVolume", stored) ? static_cast<std::int32_t>(0u - stored) : 0;
}
bool CDeviceRegistry::SetAudioOutputVolume(std::int32_t volume) {
  return WriteDword("AudioOutputVolume", 0u - static_cast<std::uint32_t>(volume));
}

}  // namespace orun
