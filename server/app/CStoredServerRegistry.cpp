/*
 * Passes each registry call on to a free function that reads or writes the stored setting; these
 * methods touch no member state.
 */
#include "server/config/ServerRegistry.h"
#include "server/services/IServerRegistry.h"

namespace orun {

std::optional<std::uint8_t> CStoredServerRegistry::FailoverLocalServerState() const {
  return ReadFailoverLocalServerState();
}

void CStoredServerRegistry::SetFailoverLocalServerState(std::uint8_t state) {
  WriteFailoverLocalServerState(state);
}

std::string CStoredServerRegistry::IpAddressForLocalServer() const {
  std::string text;
  // A failed read gives an empty string, dropping whatever text it may have left, so callers
  // cannot tell it from a stored empty address.
  return ReadIpAddressForLocalServer(text) ? text : std::string();
}

void CStoredServerRegistry::SetIpAddressForLocalServer(const std::string& address) {
  WriteIpAddressForLocalServer(address);
}

// Goes through the secret-value reader, unlike the plain failover texts.
std::optional<RegistryValue> CStoredServerRegistry::KeySetting(std::string_view name) const {
  return ReadRegistrySecretValue(name);
}

std::string CStoredServerRegistry::FailoverText(std::string_view name) const { return ReadFailoverText(name); }

void CStoredServerRegistry::SetFailoverText(std::string_view name, const std::string& text) {
  WriteFailoverText(name, text);
}

}  // namespace orun
