/*
 * Works out which profile sub-key a program uses and returns its path, the same text for both
 * roots. The name starts as Default, gives way to a usable stored one, then to a usable requested
 * one. A name that cannot form a key path is traced and passed over, and only a requested name
 * that differs is stored back.
 */
#include "platform/registry/RegistryProfile.h"

#include "platform/PlatformLog.h"
#include "platform/registry/CRegistryDocument.h"
#include "platform/registry/CRegistryKey.h"

namespace orun {

std::string RegistryProgramKeyPath(std::string_view program) {
  return "Software\\" + std::string(kRegistryMaker) + "\\" + std::string(program);
}

RegistryProfile ChooseRegistryProfile(std::string_view program, std::string_view requested, std::size_t maxChars) {
  const std::string programPath = RegistryProgramKeyPath(program);
  std::string name(kDefaultProfileName);
  {
    CRegistryKey key;
    // The first key that opens decides alone: a per-user program key without a readable Profile
    // leaves the name at Default, and the machine-wide key is not asked.
    if (key.Open(RegistryRoot::User, programPath) || key.Open(RegistryRoot::Machine, programPath)) {
      std::string stored;
      if (key.QueryString("Profile", stored, maxChars) == RegistryResult::Ok) name = stored;
    }
  }
  if (!IsValidRegistryKeyPath(programPath + "\\" + name)) {
    PlatformLog("***ERROR*** Stored registry profile name is not usable; using %s", std::string(kDefaultProfileName).c_str());
    name = kDefaultProfileName;
  }
  if (!requested.empty() && !IsValidRegistryKeyPath(programPath + "\\" + std::string(requested))) {
    PlatformLog("***ERROR*** Requested registry profile name is not usable; keeping %s", name.c_str());
  } else if (!requested.empty() && requested != name) {
    name = std::string(requested);
    CRegistryKey key;
    // A failed SetString also moves on to the per-user root. If both fail, the requested name
    // still applies to this run.
    const bool stored = (key.Create(RegistryRoot::Machine, programPath) && key.SetString("Profile", name)) ||
                        (key.Create(RegistryRoot::User, programPath) && key.SetString("Profile", name));
    if (!stored) PlatformLog("***ERROR*** Unable to store the registry profile name under %s", programPath.c_str());
  }
  RegistryProfile profile;
  profile.machinePath = profile.userPath = programPath + "\\" + name;
  if (name != kDefaultProfileName) profile.name = std::move(name);
  return profile;
}

}  // namespace orun
