#pragma once
// The configuration file of a load run: N desktop panels in groups, each
// talking to the others of its group, at one codec and rate (the mixer's
// rate too, so markers pass unchanged).
#include <string>

#include "tools/load/LoadOptions.h"

namespace orun {

// Login name of station i (0-based): "st0001"...; its label id is 10001 + i.
std::string LoadStationName(int index);
inline constexpr const char* kLoadStationPassword = "pw";

std::string BuildLoadConfiguration(const LoadConfigOptions& options);

}  // namespace orun
