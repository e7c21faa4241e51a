/*
 * Creates uniquely named folders under a base taken from the environment, removes folder trees and
 * sizes regular files. The runtime variant falls back to the temporary one, and both build the
 * name in the same helper.
 */
#include "platform/PrivateFolder.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orun {
namespace {

// remove takes files and empty folders alike; a nonzero return ends nftw's walk at the first
// failure.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path) == 0 ? 0 : -1; }

std::string CreatePrivateFolderIn(const char* base, const std::string& namePrefix, int* error) {
  std::string pattern = base;
  if (pattern.back() != '/') pattern += '/';
  pattern += namePrefix + "XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    if (error) *error = errno;
    return {};
  }
  if (error) *error = 0;
  return std::string(buffer.data());
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string CreatePrivateTempFolder(const std::string& namePrefix, int* error) {
  const char* tmp = std::getenv("TMPDIR");
  return CreatePrivateFolderIn(IsSet(tmp) ? tmp : "/tmp", namePrefix, error);
}

std::string CreatePrivateRuntimeFolder(const std::string& namePrefix, int* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsSet(runtime)) {
    std::string folder = CreatePrivateFolderIn(runtime, namePrefix, error);
    if (!folder.empty()) return folder;
  }
  // Overwrites the error of a failed first try, so the caller sees the outcome of the last one.
  return CreatePrivateTempFolder(namePrefix, error);
}

bool RemoveFolderTree(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  // A folder already gone counts as removed.
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  // Depth first, without following links: only what is inside goes.
  return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  // A symbolic link is judged as itself, so it has no size here.
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace orun
