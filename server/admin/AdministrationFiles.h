#pragma once
// The consoles' view of the server's graphics and sound folders: the list of
// files a console may pick from, and uploads into a folder.
//
// A list holds regular files only, at most kMaxAdminFileListNames (what the
// console's buffer holds); a name the list cannot carry (over 20 UTF-16
// units, or not UTF-8) is skipped with a trace, and the sound list leaves
// out the system sounds. An upload's name must be one plain path component
// without control characters; its size field was checked against the
// payload and the folder's cap by the catalogue.
//
// Threads: any; no state.
#include <cstdint>
#include <string>

#include "common/net/MessageSend.h"

namespace orun {

enum class AdminFileFolder : std::uint8_t { Graphics, Sound };

// The list payload (u16 count, then the names); the count is also the
// message parameter. name prefixes trace lines.
BuiltPayload BuildAdminFileList(const std::string& folder, AdminFileFolder kind, const char* name);

// Writes the upload's bytes into folder; false (traced) when the name is
// refused or the write fails. A size of 0 writes nothing and succeeds.
bool StoreAdminFileUpload(const std::string& folder, const std::uint8_t* payload, std::size_t length,
                          const char* name);

}  // namespace orun
