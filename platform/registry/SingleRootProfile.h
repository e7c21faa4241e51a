#pragma once
// The profile choice of the programs that keep one copy of their settings
// (Portlink, Overseer): the program key Software\Pelliton\<program> is
// created in the machine-wide root when possible, else in the per-user root,
// and that root is kept for the run; "Profile" in the program key is
// written with the profile's name ("Default" for the default profile).
// Overseer reads it back when no name is requested; Portlink does not.
// A name longer than maxChars, or not usable as a key name, is refused
// rather than cut (cut, it could be another profile's name).
//
// Threads: once at start-up, before other threads use the registry.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/CRegistryStore.h"

namespace orun {

struct SingleRootProfile {
  std::optional<RegistryRoot> root;  // none: nothing is read or written
  std::string profilePath;           // Software\Pelliton\<program>\<profile>
  std::string name;                  // empty for the default profile
};

// False, with nothing chosen, when the name is refused or neither root can
// be written (traced).
bool ChooseSingleRootProfile(std::string_view program, std::string_view requested, std::size_t maxChars,
                             bool useStoredName, SingleRootProfile& chosen);

}  // namespace orun
