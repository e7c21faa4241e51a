#pragma once
// The twelve REST resources' paths, in the order they are registered, and
// the split of a request's URL path into resource and path info.
//
// Threads: pure functions over constant tables.
#include <array>
#include <string_view>

namespace orun {

inline constexpr std::string_view kApiPrefix = "/api/v1/";

enum class ApiResourceId : int {
  Authentication,
  SystemConfig,
  Labels,
  Clients,
  PartyLines,
  FixedGroups,
  SystemStatus,
  VoiceActivity,
  SelectorActivity,
  PartylineActivity,
  ForceFailover,
  SystemRestart,
};
inline constexpr int kApiResourceCount = 12;

inline constexpr std::array<std::string_view, kApiResourceCount> kApiResourcePaths = {
    "/api/v1/authentication",       "/api/v1/config/system",          "/api/v1/config/labels",
    "/api/v1/config/clients",       "/api/v1/config/partylines",      "/api/v1/config/fixedgroups",
    "/api/v1/status/system",        "/api/v1/status/voiceactivity",   "/api/v1/status/selectoractivity",
    "/api/v1/status/partylineactivity", "/api/v1/action/forcefailover", "/api/v1/action/systemrestart",
};

// The resource whose path the URL path is, or begins with followed by '/';
// pathInfo is what follows ("/10001" for /api/v1/config/labels/10001). -1
// (pathInfo empty) when the path names no resource.
int MatchApiPath(std::string_view path, std::string_view& pathInfo);

// True for paths in the REST interface's name space.
inline bool IsApiPath(std::string_view path) { return path.substr(0, kApiPrefix.size()) == kApiPrefix; }

}  // namespace orun
