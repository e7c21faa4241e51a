#pragma once
// Raw access to the registry roots for Portlink's settings tests: values put
// and looked up as they are stored, beside the accessor under test.
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/CRegistryKey.h"
#include "platform/registry/RegistryProfile.h"

namespace orun::test {

// Software\Pelliton\Portlink\<profile>[\<device>]
inline std::string PortlinkKey(std::string_view profile, std::string_view device = {}) {
  std::string path = RegistryProgramKeyPath("Portlink") + "\\" + std::string(profile);
  if (!device.empty()) path += "\\" + std::string(device);
  return path;
}

inline bool PutValue(RegistryRoot root, const std::string& path, std::string_view name, const RegistryValue& value) {
  CRegistryKey key;
  return key.Create(root, path) && key.SetValue(name, value);
}

inline std::optional<RegistryValue> StoredValue(RegistryRoot root, const std::string& path, std::string_view name) {
  CRegistryKey key;
  RegistryValue value;
  if (!key.Open(root, path) || key.QueryValue(name, value) != RegistryResult::Ok) return std::nullopt;
  return value;
}

inline bool KeyExists(RegistryRoot root, const std::string& path) {
  CRegistryKey key;
  return key.Open(root, path);
}

}  // namespace orun::test
