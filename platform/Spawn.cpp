/*
 * Starts child programs with this process's environment and the caller's variables laid over it.
 * Both public functions share one helper and differ in whether a bare name is looked up on PATH.
 * Errors come back as errno values, with 0 for success, and the child is not waited for.
 */
#include "platform/Spawn.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace orun {

namespace {

int Spawn(bool searchPath, const std::string& path, const std::vector<std::string>& arguments,
          const EnvironmentVariables& extra, int* pid) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    const std::string name = equals != nullptr ? std::string(*entry, static_cast<std::size_t>(equals - *entry)) : std::string(*entry);
    bool replaced = false;
    for (const auto& [extraName, value] : extra) replaced = replaced || extraName == name;
    // With LANG=C inherited and LANG=de in extra, the inherited entry is dropped and the child
    // gets LANG=de alone.
    if (!replaced) environment.emplace_back(*entry);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Pointers are taken once environment is complete, because a later push_back could move the
  // strings and leave them dangling.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  const int result = searchPath ? posix_spawnp(&child, path.c_str(), nullptr, nullptr, argv.data(), envp.data())
                                : posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
  // On failure *pid keeps its old value.
  if (result == 0 && pid != nullptr) *pid = child;
  return result;
}

}  // namespace

int SpawnProgram(const std::string& path, const std::vector<std::string>& arguments, const EnvironmentVariables& extra,
                 int* pid) {
  return Spawn(false, path, arguments, extra, pid);
}

int SpawnProgramOnPath(const std::string& name, const std::vector<std::string>& arguments, int* pid) {
  return Spawn(true, name, arguments, {}, pid);
}

// Sets mode 0700 outright, so group and others lose any access they had.
int MakeOwnerExecutable(const std::string& path) { return chmod(path.c_str(), S_IRWXU) == 0 ? 0 : errno; }

}  // namespace orun
