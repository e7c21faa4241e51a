#include "portlink/PortlinkRegistryProfile.h"

#include <mutex>

#include "common/log/Trace.h"
#include "platform/Text.h"
#include "platform/registry/CRegistryDocument.h"
#include "platform/registry/CRegistryKey.h"
#include "platform/registry/RegistryProfile.h"

namespace orun {
namespace {

struct ChosenProfile {
  std::mutex mutex;
  PortlinkRegistryLocation location;  // guarded by mutex, like name
  std::string name;
};

ChosenProfile& Chosen() {
  static ChosenProfile chosen;
  return chosen;
}

}  // namespace

bool SetupRegistryProfile(std::string_view profileName) {
  ChosenProfile& chosen = Chosen();
  std::lock_guard lock(chosen.mutex);
  chosen.location = {};
  chosen.name.clear();
  const std::string programPath = RegistryProgramKeyPath(kPortlinkProgram);
  const std::string keyName(profileName.empty() ? kDefaultProfileName : profileName);
  // A longer name is refused rather than cut, which could make it another
  // profile's name.
  if (Utf8ToUtf16(profileName).size() > kMaxPortlinkProfileChars ||
      !IsValidRegistryKeyPath(programPath + "\\" + keyName)) {
    TracePrint("***ERROR*** Profile name not usable: at most %zu characters, without control characters",
               kMaxPortlinkProfileChars);
    return false;
  }
  CRegistryKey programKey;
  if (!programKey.CreateInFirstWritableRoot(programPath)) {
    TracePrint("***ERROR*** Unable to open registry key %s in either root: settings are neither read nor written",
               programPath.c_str());
    return false;
  }
  if (!programKey.SetString("Profile", keyName)) {
    TracePrint("***ERROR*** Unable to write Profile in %s", programKey.Describe().c_str());
  }
  chosen.location.root = programKey.Root();
  chosen.location.profilePath = programPath + "\\" + keyName;
  chosen.name = std::string(profileName);
  return true;
}

std::string GetProfileName() {
  ChosenProfile& chosen = Chosen();
  std::lock_guard lock(chosen.mutex);
  return chosen.name;
}

PortlinkRegistryLocation GetPortlinkRegistryLocation() {
  ChosenProfile& chosen = Chosen();
  std::lock_guard lock(chosen.mutex);
  return chosen.location;
}

}  // namespace orun
