#pragma once
// The regular files directly in a folder, each with its stamp and whether
// only this user could have written it (owned by the user, not writable by
// group or others): files that act on the user's behalf must be.
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"

namespace orun {

struct FolderFile {
  std::string name;  // within the folder
  FileStamp stamp;
  bool writtenOnlyByUser = false;
};

// nullopt when the folder cannot be read; entries that vanish while it is
// read are left out.
std::optional<std::vector<FolderFile>> ListFolderFiles(const std::string& folder);
bool FolderExists(const std::string& folder);

}  // namespace orun
