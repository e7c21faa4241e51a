#pragma once
// Private folders for files a program fetched from a peer (an update's
// components): made with mkdtemp under $TMPDIR (else /tmp), so the name is
// unpredictable and only the owner may enter (mode 0700).
#include <cstdint>
#include <optional>
#include <string>

namespace orun {

// namePrefix is the fixed start of the folder's name; six random characters
// follow it. Empty on failure, with the errno value in *error.
std::string CreatePrivateTempFolder(const std::string& namePrefix, int* error = nullptr);
// The same under $XDG_RUNTIME_DIR (the user's own folder, gone at logout),
// else under the temporary folder as above.
std::string CreatePrivateRuntimeFolder(const std::string& namePrefix, int* error = nullptr);
// Removes the folder and everything below it (symbolic links are removed,
// never followed). True when nothing is left.
bool RemoveFolderTree(const std::string& path);
// Size of a regular file; nullopt when it is missing or not a regular file.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace orun
