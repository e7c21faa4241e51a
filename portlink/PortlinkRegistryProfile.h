#pragma once
// Where Portlink keeps its settings for the run: one registry root, chosen
// once at start-up, and the profile key below the program key
// Software\Pelliton\Portlink. Unlike the programs that keep two copies, the
// machine-wide root is used alone when the program key can be created there,
// else the per-user root alone; "Profile" is written at every start and never
// read back.
//
// Threads: SetupRegistryProfile runs once on the user-interface thread before
// any other thread starts; the getters may then be called from any thread
// (the choice is kept behind a mutex).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/CRegistryStore.h"

namespace orun {

inline constexpr std::string_view kPortlinkProgram = "Portlink";
// A profile name holds at most 50 characters (UTF-16 units).
inline constexpr std::size_t kMaxPortlinkProfileChars = 50;

struct PortlinkRegistryLocation {
  std::optional<RegistryRoot> root;  // none: nothing is read or written
  std::string profilePath;           // Software\Pelliton\Portlink\<profile>
};

// Chooses the root, writes "Profile" ("Default" without a name) and sets the
// profile key. False, with nothing chosen, when the name is longer than
// kMaxPortlinkProfileChars or not usable as a key name (the caller reports
// it), or when neither root can be written.
bool SetupRegistryProfile(std::string_view profileName);
// The profile name given at start-up; empty for the default profile.
std::string GetProfileName();
PortlinkRegistryLocation GetPortlinkRegistryLocation();

}  // namespace orun
