/*
 * Keeps the console's settings in the registry, under a profile chosen once for the run and shared
 * by all instances. Each instance opens its keys on first use, with m_mutex held, and the typed
 * accessors go through four locked read and write methods that turn a failure into a default or
 * false. The password and the key settings take a separate path, through Secrets, to the per-user
 * root.
 */
#include "overseer/CConsoleSettings.h"

#include <optional>

#include "common/records/KeySettings.h"
#include "platform/PlatformLog.h"
#include "platform/registry/RegistryProfile.h"
#include "platform/registry/SingleRootProfile.h"

namespace orun {
namespace {

constexpr std::string_view kProgram = "Overseer";
constexpr std::size_t kMaxServerChars = 51;
constexpr std::size_t kMaxClientAddressChars = 16;
constexpr std::size_t kMaxSecondaryChars = 20;
// The order left, top, right, bottom must match the fields arrays of GetWindowPosition and
// SetWindowPosition, which share its index.
constexpr const char* kPositionNames[] = {"WindowPositionLeft", "WindowPositionTop", "WindowPositionRight",
                                          "WindowPositionBottom"};

// One per process, so every settings object without its own profile name resolves to the same key.
struct Selection {
  std::mutex mutex;
  bool chosen = false;     // guarded by mutex, like profile
  SingleRootProfile profile;
};

Selection& Selected() {
  // Built on the first call, which the language guards against concurrent callers.
  static Selection selection;
  return selection;
}

// The run's profile, chosen with no name on first use when SelectProfile has not run.
SingleRootProfile CurrentProfile() {
  Selection& selection = Selected();
  std::lock_guard lock(selection.mutex);
  if (!selection.chosen) {
    // Set before the choice and whatever its result, so a failed choice is not repeated at each
    // access.
    selection.chosen = true;
    (void)ChooseSingleRootProfile(kProgram, {}, CConsoleSettings::kMaxProfileChars, true, selection.profile);
  }
  // Returned as a copy, so callers can use it after the lock is released.
  return selection.profile;
}

}  // namespace

// Must run before any settings object opens a key: an open key is kept and would go on pointing
// into the earlier profile.
bool CConsoleSettings::SelectProfile(std::string_view commandLineProfile) {
  Selection& selection = Selected();
  std::lock_guard lock(selection.mutex);
  selection.chosen = true;
  return ChooseSingleRootProfile(kProgram, commandLineProfile, kMaxProfileChars, true, selection.profile);
}

std::string CConsoleSettings::GetProfileName() { return CurrentProfile().name; }

// Without a name of its own the object uses the run's path; with "Test" it uses the program key's
// path followed by \Test.
std::string CConsoleSettings::KeyPath() const {
  return m_profileName.empty() ? CurrentProfile().profilePath
                               : RegistryProgramKeyPath(kProgram) + "\\" + m_profileName;
}

// The pointer is to a member, so it may be used only while m_mutex is held. A failed open is not
// remembered; the next access tries again.
CRegistryKey* CConsoleSettings::Key() {
  if (m_key.IsOpen()) return &m_key;
  // Takes the selection's mutex while m_mutex is held. Code holding the selection's mutex must
  // therefore not wait for m_mutex.
  const SingleRootProfile profile = CurrentProfile();
  const std::string path = KeyPath();
  if (!profile.root || !m_key.Create(*profile.root, path)) {
    PlatformLog("ERROR: Failed to opened registry key %s", path.c_str());
    return nullptr;
  }
  return &m_key;
}

CRegistryKey* CConsoleSettings::Secrets() {
  if (m_secrets.IsOpen()) return &m_secrets;
  const std::string path = KeyPath();
  // The root is fixed to the user's, even when the run's profile lies in the machine-wide one;
  // only the path is shared.
  if (!m_secrets.Create(RegistryRoot::User, path)) {
    PlatformLog("ERROR: Failed to opened registry key %s", path.c_str());
    return nullptr;
  }
  return &m_secrets;
}

// The four accessors from here on take m_mutex themselves. It is not recursive, so a method
// already holding it must not call them, nor TextOr or DwordOr.
bool CConsoleSettings::ReadSettingDword(std::string_view name, std::uint32_t& value) {
  std::lock_guard lock(m_mutex);
  CRegistryKey* key = Key();
  return key != nullptr && key->QueryDword(name, value) == RegistryResult::Ok;
}

bool CConsoleSettings::WriteSettingDword(std::string_view name, std::uint32_t value) {
  std::lock_guard lock(m_mutex);
  CRegistryKey* key = Key();
  return key != nullptr && key->SetDword(name, value);
}

bool CConsoleSettings::ReadSettingText(std::string_view name, std::string& text, std::size_t maxChars) {
  std::lock_guard lock(m_mutex);
  CRegistryKey* key = Key();
  return key != nullptr && key->QueryString(name, text, maxChars) == RegistryResult::Ok;
}

bool CConsoleSettings::WriteSettingText(std::string_view name, std::string_view text) {
  std::lock_guard lock(m_mutex);
  CRegistryKey* key = Key();
  return key != nullptr && key->SetString(name, text);
}

std::string CConsoleSettings::TextOr(std::string_view name, std::size_t maxChars, std::string_view fallback) {
  std::string text;
  return ReadSettingText(name, text, maxChars) ? text : std::string(fallback);
}

std::uint32_t CConsoleSettings::DwordOr(std::string_view name, std::uint32_t fallback) {
  std::uint32_t value = 0;
  // A stored 0 is a value and is returned as 0; the fallback serves only a failed read.
  return ReadSettingDword(name, value) ? value : fallback;
}

std::string CConsoleSettings::GetServerIPAddress() { return TextOr("ServerIPAddress", kMaxServerChars); }
bool CConsoleSettings::SetServerIPAddress(std::string_view address) {
  return WriteSettingText("ServerIPAddress", address);
}

std::uint32_t CConsoleSettings::GetDataIpPort() {
  std::uint32_t port = 0;
  // When the read fails, the default is returned whether or not it could be written.
  if (ReadSettingDword("DataIpPort", port)) return port;
  (void)WriteSettingDword("DataIpPort", kDefaultDataIpPort);
  return kDefaultDataIpPort;
}
bool CConsoleSettings::SetDataIpPort(std::uint32_t port) { return WriteSettingDword("DataIpPort", port); }

std::string CConsoleSettings::GetSecondaryServerIpAddress() {
  return TextOr("SecondaryServerIpAddress", kMaxSecondaryChars);
}
bool CConsoleSettings::SetSecondaryServerIpAddress(std::string_view address) {
  return WriteSettingText("SecondaryServerIpAddress", address);
}
std::uint32_t CConsoleSettings::GetSecondaryServerIpPort() {
  return DwordOr("SecondaryServerIpPort", kDefaultDataIpPort);
}
bool CConsoleSettings::SetSecondaryServerIpPort(std::uint32_t port) {
  return WriteSettingDword("SecondaryServerIpPort", port);
}

std::string CConsoleSettings::GetClientIPAddress() { return TextOr("ClientIPAddress", kMaxClientAddressChars); }
bool CConsoleSettings::SetClientIPAddress(std::string_view address) {
  return WriteSettingText("ClientIPAddress", address);
}

std::string CConsoleSettings::GetUserName() { return TextOr("UserName", kMaxLoginChars, kDefaultUserName); }
bool CConsoleSettings::SetUserName(std::string_view name) { return WriteSettingText("UserName", name); }

// An empty result covers a key that cannot be opened, a failed query and a stored empty password
// alike.
std::string CConsoleSettings::GetPassword() {
  std::lock_guard lock(m_mutex);
  CRegistryKey* secrets = Secrets();
  std::string password;
  if (secrets == nullptr || secrets->QueryString("Password", password, kMaxLoginChars) != RegistryResult::Ok)
    return {};
  return password;
}
bool CConsoleSettings::SetPassword(std::string_view password) {
  std::lock_guard lock(m_mutex);
  CRegistryKey* secrets = Secrets();
  return secrets != nullptr && secrets->SetString("Password", password);
}

// Any nonzero number counts as on, though the setter writes only 1 or 0.
bool CConsoleSettings::GetAutomaticLogin() { return DwordOr("AutomaticLogin", 0) != 0; }
bool CConsoleSettings::SetAutomaticLogin(bool on) { return WriteSettingDword("AutomaticLogin", on ? 1 : 0); }
bool CConsoleSettings::GetUseDomainAuthentication() { return DwordOr("UseDomainAuthentication", 0) != 0; }
bool CConsoleSettings::SetUseDomainAuthentication(bool on) {
  return WriteSettingDword("UseDomainAuthentication", on ? 1 : 0);
}
bool CConsoleSettings::GetAlwaysOnTop() { return DwordOr("AlwaysOnTop", 0) != 0; }

StoredWindowPosition CConsoleSettings::GetWindowPosition(std::string_view window) {
  std::int32_t fields[4] = {};
  for (int i = 0; i < 4; ++i)
    fields[i] = static_cast<std::int32_t>(DwordOr(std::string(window) + kPositionNames[i], 0));
  StoredWindowPosition stored;
  // Both must be 0 to mean no position; left 0 with top 50 is a valid one.
  if (fields[0] == 0 && fields[1] == 0) return stored;
  stored.left = fields[0];
  stored.top = fields[1];
  if (fields[2] != 0) stored.right = fields[2];
  if (fields[3] != 0) stored.bottom = fields[3];
  return stored;
}

bool CConsoleSettings::SetWindowPosition(std::string_view window, const WindowRect& rect, bool withSize) {
  const std::int32_t fields[] = {rect.left, rect.top, rect.right, rect.bottom};
  bool written = true;
  for (int i = 0; i < (withSize ? 4 : 2); ++i) {
    // A right or bottom of 0 is skipped rather than written, so a value stored earlier stays.
    if (i >= 2 && fields[i] == 0) continue;
    // The write stands before && written, so one failure does not keep the remaining fields from
    // being written.
    written = WriteSettingDword(std::string(window) + kPositionNames[i], static_cast<std::uint32_t>(fields[i])) &&
              written;
  }
  return written;
}

bool CConsoleSettings::ApplyKeySettings(std::string& error) {
  // Held for the whole load, because the callback uses the secrets pointer. The callback queries
  // the key directly, since the locking accessors would block on this mutex.
  std::lock_guard lock(m_mutex);
  CRegistryKey* secrets = Secrets();
  return LoadKeySettings(
      [secrets](std::string_view name) -> std::optional<RegistryValue> {
        RegistryValue value;
        // A key that could not be opened makes each value look missing, not an error.
        if (secrets == nullptr || secrets->QueryValue(name, value) != RegistryResult::Ok) return std::nullopt;
        return value;
      },
      error);
}

}  // namespace orun
