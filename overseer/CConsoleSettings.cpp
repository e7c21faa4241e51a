#include "overseer/CConsoleSettings.h"

#include "common/records/KeySettings.h"
#include "platform/registry/RegistryProfile.h"

namespace orun {

CConsoleSettings::CConsoleSettings(std::string_view profileName) {
  const std::string path = RegistryProgramKeyPath("Overseer") + "\\" +
                           std::string(profileName.empty() ? kDefaultProfileName : profileName);
  m_keys.SetPaths(path, path);
}

std::string CConsoleSettings::TextOr(std::string_view name, std::string_view fallback) {
  std::string text;
  m_keys.Open();
  return m_keys.ReadString(name, text) ? text : std::string(fallback);
}

std::uint32_t CConsoleSettings::DwordOr(std::string_view name, std::uint32_t fallback) {
  std::uint32_t value = 0;
  m_keys.Open();
  return m_keys.ReadDword(name, value) ? value : fallback;
}

std::string CConsoleSettings::GetServerIPAddress() { return TextOr("ServerIPAddress"); }
bool CConsoleSettings::SetServerIPAddress(std::string_view address) {
  m_keys.Open();
  return m_keys.WriteString("ServerIPAddress", address);
}

std::uint32_t CConsoleSettings::GetDataIpPort() {
  std::uint32_t port = 0;
  m_keys.Open();
  if (m_keys.ReadDword("DataIpPort", port)) return port;
  (void)m_keys.WriteDword("DataIpPort", kDefaultDataIpPort);
  return kDefaultDataIpPort;
}
bool CConsoleSettings::SetDataIpPort(std::uint32_t port) {
  m_keys.Open();
  return m_keys.WriteDword("DataIpPort", port);
}

std::string CConsoleSettings::GetSecondaryServerIpAddress() { return TextOr("SecondaryServerIpAddress"); }
bool CConsoleSettings::SetSecondaryServerIpAddress(std::string_view address) {
  m_keys.Open();
  return m_keys.WriteString("SecondaryServerIpAddress", address);
}
std::uint32_t CConsoleSettings::GetSecondaryServerIpPort() { return DwordOr("SecondaryServerIpPort", 1000); }
bool CConsoleSettings::SetSecondaryServerIpPort(std::uint32_t port) {
  m_keys.Open();
  return m_keys.WriteDword("SecondaryServerIpPort", port);
}

std::string CConsoleSettings::GetClientIPAddress() { return TextOr("ClientIPAddress"); }
bool CConsoleSettings::SetClientIPAddress(std::string_view address) {
  m_keys.Open();
  return m_keys.WriteString("ClientIPAddress", address);
}

std::string CConsoleSettings::GetUserName() { return TextOr("UserName", kDefaultUserName); }
bool CConsoleSettings::SetUserName(std::string_view name) {
  m_keys.Open();
  return m_keys.WriteString("UserName", name);
}

std::string CConsoleSettings::GetPassword() {
  std::string password;
  m_keys.Open();
  if (!m_keys.ReadSecret("Password", password)) password.clear();
  return password;
}
bool CConsoleSettings::SetPassword(std::string_view password) {
  m_keys.Open();
  return m_keys.WriteSecret("Password", password);
}

bool CConsoleSettings::GetUseDomainAuthentication() { return DwordOr("UseDomainAuthentication", 0) != 0; }
bool CConsoleSettings::SetUseDomainAuthentication(bool on) {
  m_keys.Open();
  return m_keys.WriteDword("UseDomainAuthentication", on ? 1 : 0);
}

bool CConsoleSettings::ApplyKeySettings(std::string& error) {
  m_keys.Open();
  return LoadKeySettings([&](std::string_view name) { return m_keys.ReadSecretValue(name); }, error);
}

}  // namespace orun
