/*
 * Settles on one root and one profile key for programs that keep a single copy of their settings.
 * The requested name is checked first, then the program key is created, a stored name may fill in
 * for an empty request, and the final name is written back. The result is filled in last, so a
 * refusal leaves it empty.
 */
#include "platform/registry/SingleRootProfile.h"

#include "platform/Text.h"
#include "platform/PlatformLog.h"
#include "platform/registry/CRegistryDocument.h"
#include "platform/registry/CRegistryKey.h"
#include "platform/registry/RegistryProfile.h"

namespace orun {

bool ChooseSingleRootProfile(std::string_view program, std::string_view requested, std::size_t maxChars,
                             bool useStoredName, SingleRootProfile& chosen) {
  chosen = {};
  const std::string programPath = RegistryProgramKeyPath(program);
  // An empty name stands for Default in the path check. Length is counted in UTF-16 units, so a
  // character outside the basic plane counts as two.
  const auto usable = [&](const std::string& name) {
    const std::string keyName = name.empty() ? std::string(kDefaultProfileName) : name;
    if (Utf8ToUtf16(name).size() <= maxChars && IsValidRegistryKeyPath(programPath + "\\" + keyName)) return true;
    PlatformLog("***ERROR*** Profile name not usable: at most %zu characters, without control characters", maxChars);
    return false;
  };
  std::string name(requested);
  // Checked before the key is created, so a refused name leaves the registry untouched.
  if (!usable(name)) return false;
  CRegistryKey programKey;
  if (!programKey.CreateInFirstWritableRoot(programPath)) {
    PlatformLog("***ERROR*** Unable to open registry key %s in either root: settings are neither read nor written",
                programPath.c_str());
    return false;
  }
  if (name.empty() && useStoredName) {
    std::string stored;
    // A stored "Default" leaves the name empty, the form callers get for the default profile.
    if (programKey.QueryString("Profile", stored, maxChars) == RegistryResult::Ok && stored != kDefaultProfileName)
      name = stored;
    if (!usable(name)) return false;
  }
  const std::string keyName = name.empty() ? std::string(kDefaultProfileName) : name;
  // A failed write is only traced; the choice still stands.
  if (!programKey.SetString("Profile", keyName))
    PlatformLog("***ERROR*** Unable to write Profile in %s", programKey.Describe().c_str());
  chosen.root = programKey.Root();
  chosen.profilePath = programPath + "\\" + keyName;
  chosen.name = name;
  return true;
}

}  // namespace orun
