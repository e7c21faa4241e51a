#pragma once
// The registry profile of this server, named after the folder that holds its
// data, so that several servers on one computer keep their settings apart:
//   "Orun", "Orun Crossbar"   -> "Default"
//   "Orun_Test", "Orun-Test"  -> "Test"   (product name, one separator, rest)
//   "Server2"                 -> "Server2"
//
// Threads: set once by the main thread before the application thread starts.
#include <optional>
#include <string>

namespace orun {

// nullopt when the folder has no last component ("/" or empty).
std::optional<std::string> ProfileNameForFolder(const std::string& programFolder, const std::string& productName);

void SetRegistryProfileName(const std::string& profile);
// Empty when no profile was set.
const std::string& RegistryProfileName();

}  // namespace orun
