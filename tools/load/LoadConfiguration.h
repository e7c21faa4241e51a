#pragma once
// The configuration file of a load run: N desktop panels in groups, each
// talking to the others of its group, at one codec and rate (the mixer's
// rate too, so markers pass unchanged); and SIP labels after them: softphones
// for outside devices to register as, and direct IP trunks at PCMU in pairs
// that hear each other.
#include <string>

#include "tools/load/LoadOptions.h"

namespace orun {

// Login name of station i (0-based): "st0001"...; its label id is 10001 + i.
std::string LoadStationName(int index);
// Login names of SIP softphone i and SIP trunk i: "sp0001"..., "tr0001"...;
// their labels follow the stations', softphones first.
std::string LoadSipDeviceName(int index);
std::string LoadSipTrunkName(int index);
// The password of every label, and of the administrator "admin".
inline constexpr const char* kLoadStationPassword = "pw";
inline constexpr const char* kLoadAdministrator = "admin";

std::string BuildLoadConfiguration(const LoadConfigOptions& options);

}  // namespace orun
