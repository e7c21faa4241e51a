#pragma once
// Starting another program without a shell: posix_spawn of a file by its
// path, with an argument list and extra environment variables, so nothing
// in a name or argument is ever interpreted.
#include <string>
#include <utility>
#include <vector>

namespace orun {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Starts path with arguments (argv[0] is path itself; arguments follow) and
// this process's environment plus extra (an extra name replaces an inherited
// one). The program runs on its own; 0 or the errno value.
int SpawnProgram(const std::string& path, const std::vector<std::string>& arguments,
                 const EnvironmentVariables& extra = {}, int* pid = nullptr);
// As SpawnProgram, with name looked up in PATH (it holds no '/').
int SpawnProgramOnPath(const std::string& name, const std::vector<std::string>& arguments, int* pid = nullptr);
// Mode 0700: readable, writable and executable by the owner only. 0 or errno.
int MakeOwnerExecutable(const std::string& path);

}  // namespace orun
