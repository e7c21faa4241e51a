/*
 * Finds the resource a URL path belongs to by trying each registered path in turn as a prefix.
 */
#include "server/web/ApiPaths.h"

namespace orun {

int MatchApiPath(std::string_view path, std::string_view& pathInfo) {
  pathInfo = {};
  for (int index = 0; index < kApiResourceCount; ++index) {
    const std::string_view own = kApiResourcePaths[static_cast<std::size_t>(index)];
    if (path.substr(0, own.size()) != own) continue;
    const std::string_view rest = path.substr(own.size());
    // Refuses a longer word, such as /api/v1/config/labelsX.
    if (!rest.empty() && rest.front() != '/') continue;
    pathInfo = rest;
    return index;
  }
  return -1;
}

}  // namespace orun
