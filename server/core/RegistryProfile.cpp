/*
 * Derives the profile name from the last part of a folder path and keeps the chosen one for the
 * process.
 */
#include "server/core/RegistryProfile.h"

namespace orun {
namespace {
std::string g_profile;
}  // namespace

std::optional<std::string> ProfileNameForFolder(const std::string& programFolder, const std::string& productName) {
  std::string folder = programFolder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.find_last_of('/');
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  // The prefix test is case-sensitive; a name without the prefix is itself the profile.
  if (name.compare(0, productName.size(), productName) != 0) return name;
  // The bare product name must be caught here, because the substr below would start past its end
  // and throw.
  if (name == productName || name == productName + " Crossbar") return std::string("Default");
  // Past the product name and its one separator character.
  return name.substr(productName.size() + 1);
}

void SetRegistryProfileName(const std::string& profile) { g_profile = profile; }

const std::string& RegistryProfileName() { return g_profile; }

}  // namespace orun
