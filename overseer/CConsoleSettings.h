#pragma once
// The console's settings in its registry profile key
// Software\Pelliton\Overseer\<profile>: the servers, the local address, the
// login and domain authentication. The password is a secret and lives only
// in the per-user copy of the key.
//
// Threads: any thread; the user-interface thread reads and writes through
// the connect step and the login window, the connection thread writes what
// the server sends (an accepted login, moved servers). CProfileKeys guards
// the key inside.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ServerConnectStep.h"
#include "platform/registry/CProfileKeys.h"

namespace orun {

class CConsoleSettings final : public IServerAddressSettings {
 public:
  static constexpr std::uint32_t kDefaultDataIpPort = 1000;
  static constexpr std::string_view kDefaultUserName = "admin";

  // An empty profile name is "Default".
  explicit CConsoleSettings(std::string_view profileName = {});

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
  bool GetUseDomainAuthentication();
  bool SetUseDomainAuthentication(bool on);
  // The profile's key settings (AudioPayloadKey, DomainLoginKeyTable; per-user
  // copy only) put in force for the whole program, missing ones as the
  // built-in keys. Once at start-up; false with the reason when one cannot be used.
  [[nodiscard]] bool ApplyKeySettings(std::string& error);

 private:
  std::string TextOr(std::string_view name, std::string_view fallback = {});
  std::uint32_t DwordOr(std::string_view name, std::uint32_t fallback);

  CProfileKeys m_keys;
};

}  // namespace orun
