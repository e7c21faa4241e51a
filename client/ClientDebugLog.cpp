/*
 * Prepares the data folder, then opens the log inside it.
 */
#include "client/ClientDebugLog.h"

#include <cstdio>
#include <string>

#include "common/log/DebugLog.h"
#include "platform/File.h"

namespace orun {

bool OpenClientDebugLog(std::string_view program, std::string_view caption) {
  const std::string folder = ClientDataFolder(program);
  if (CreateFolders(folder) && OpenDebugLog(folder) == 0) return true;
  // caption need not end in a null character, so its length is passed as the precision.
  std::fprintf(stderr, "%.*s: the debug log cannot be opened in %s\n", static_cast<int>(caption.size()), caption.data(),
               folder.c_str());
  return false;
}

}  // namespace orun
