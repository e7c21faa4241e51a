#pragma once
// The console's settings: one registry root for the whole run, chosen by
// SelectProfile (the machine-wide root when the program key
// Software\Pelliton\Overseer can be created there, else the per-user root;
// "Profile" names the profile: the one given, else the stored one, else
// "Default"), and the profile key below the program key. The key is opened
// on first use (created when missing) and stays open. The password is a
// secret: it lives only in the per-user root, at the same key path.
//
// Reads of a missing value, or of one of another type, give the value's
// default; an accessor that cannot open the key traces "ERROR: Failed to
// opened registry key %s" and reports failure (readers: value missing).
//
// Threads: any thread; the user-interface thread reads and writes through
// the connect step and the windows, the connection thread writes what the
// server sends (an accepted login, moved servers). m_mutex guards the keys.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "client/ServerConnectStep.h"
#include "client/CProfileSettings.h"
#include "client/WindowPlacement.h"
#include "platform/registry/CRegistryKey.h"

namespace orun {

class CConsoleSettings final : public IServerAddressSettings {
 public:
  static constexpr std::uint32_t kDefaultDataIpPort = 1000;
  static constexpr std::string_view kDefaultUserName = "admin";
  static constexpr std::size_t kMaxProfileChars = 50;
  static constexpr std::size_t kMaxLoginChars = 20;

  // Once at start-up: chooses the root and the profile of the run (see
  // above); false when neither root can be written or the name is refused
  // (defaults are read then, nothing written).
  static bool SelectProfile(std::string_view commandLineProfile);
  // Empty for the default profile (captions leave it out).
  static std::string GetProfileName();

  // profileName: another profile's key in the run's root (tests and tools
  // that run several consoles); empty for the run's profile.
  explicit CConsoleSettings(std::string_view profileName = {}) : m_profileName(profileName) {}
  CConsoleSettings(const CConsoleSettings&) = delete;
  CConsoleSettings& operator=(const CConsoleSettings&) = delete;

  // True only when the value exists as a DWORD / as text of at most maxChars.
  bool ReadSettingDword(std::string_view name, std::uint32_t& value);
  bool WriteSettingDword(std::string_view name, std::uint32_t value);
  bool ReadSettingText(std::string_view name, std::string& text, std::size_t maxChars);
  bool WriteSettingText(std::string_view name, std::string_view text);

  // Up to 51 characters; empty when missing.
  std::string GetServerIPAddress() override;
  bool SetServerIPAddress(std::string_view address);
  // 1000 when missing, and then written.
  std::uint32_t GetDataIpPort() override;
  bool SetDataIpPort(std::uint32_t port);
  std::string GetSecondaryServerIpAddress() override;
  bool SetSecondaryServerIpAddress(std::string_view address);
  // 1000 when missing, not written.
  std::uint32_t GetSecondaryServerIpPort() override;
  bool SetSecondaryServerIpPort(std::uint32_t port);
  std::string GetClientIPAddress() override;
  bool SetClientIPAddress(std::string_view address) override;

  // "admin" when missing.
  std::string GetUserName();
  bool SetUserName(std::string_view name);
  std::string GetPassword();
  bool SetPassword(std::string_view password);
  bool GetAutomaticLogin();
  bool SetAutomaticLogin(bool on);
  bool GetUseDomainAuthentication();
  bool SetUseDomainAuthentication(bool on);
  // Read only: the console never writes it.
  bool GetAlwaysOnTop();
  // <window>WindowPositionLeft/Top, and Right/Bottom when withSize (written
  // only when not 0). Left and top both 0 (or missing) is no position: the
  // window is not moved; a missing right or bottom is no size.
  StoredWindowPosition GetWindowPosition(std::string_view window);
  bool SetWindowPosition(std::string_view window, const WindowRect& rect, bool withSize);

  // The profile's key settings (AudioPayloadKey, DomainLoginKeyTable; per-user
  // copy only) put in force for the whole program, missing ones as the
  // built-in keys. Once at start-up; false with the reason when one cannot be used.
  [[nodiscard]] bool ApplyKeySettings(std::string& error);

 private:
  // With m_mutex held: the profile key, opened (created) on first use.
  CRegistryKey* Key();
  CRegistryKey* Secrets();
  std::string KeyPath() const;
  std::string TextOr(std::string_view name, std::size_t maxChars, std::string_view fallback = {});
  std::uint32_t DwordOr(std::string_view name, std::uint32_t fallback);

  const std::string m_profileName;
  std::mutex m_mutex;
  CRegistryKey m_key;      // guarded by m_mutex
  CRegistryKey m_secrets;  // guarded by m_mutex: the per-user key at the same path
};

}  // namespace orun
