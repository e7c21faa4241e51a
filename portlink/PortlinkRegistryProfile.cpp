/*
 * Holds the run's one choice of registry root, profile path and name behind a mutex; setup
 * replaces it and the getters return copies, so no caller keeps a reference into guarded state.
 */
#include "portlink/PortlinkRegistryProfile.h"

#include <mutex>

#include "platform/registry/SingleRootProfile.h"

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
  // Cleared before choosing, so a refused name leaves no root and no name rather than the previous
  // choice.
  chosen.location = {};
  chosen.name.clear();
  SingleRootProfile profile;
  if (!ChooseSingleRootProfile(kPortlinkProgram, profileName, kMaxPortlinkProfileChars, false, profile)) return false;
  chosen.location.root = profile.root;
  chosen.location.profilePath = profile.profilePath;
  chosen.name = profile.name;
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
