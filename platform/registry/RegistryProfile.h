#pragma once
// Choosing a program's registry profile. The program key is
// Software\Pelliton\<program> in both roots; its value "Profile" names the
// profile last chosen, and each profile is a sub-key holding the values.
#include <cstddef>
#include <string>
#include <string_view>

namespace orun {

inline constexpr std::string_view kRegistryMaker = "Pelliton";
inline constexpr std::string_view kDefaultProfileName = "Default";

// Software\Pelliton\<program>
std::string RegistryProgramKeyPath(std::string_view program);

struct RegistryProfile {
  std::string name;         // empty for the default profile
  std::string machinePath;  // program key + "\" + name ("Default" for the default profile)
  std::string userPath;     // the same path; each is used in its own root
};

// The order shared by the programs that keep two copies:
//  1. "Profile" is read (at most maxChars UTF-16 units) from the per-user
//     program key when it opens, else from the machine-wide one; "Default"
//     when missing;
//  2. a non-empty requested name that differs from it replaces it and is
//     stored in "Profile" of the machine-wide program key (created when
//     needed), else of the per-user one; an equal name is not rewritten.
RegistryProfile ChooseRegistryProfile(std::string_view program, std::string_view requested, std::size_t maxChars);

}  // namespace orun
