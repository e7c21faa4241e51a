#pragma once
// Who the test stations say they are: a Deskset desktop panel, current
// enough for every login.
#include <cstdint>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"

namespace orun {

inline constexpr std::uint8_t kStationClientType = 10;  // a desktop panel
inline constexpr std::uint32_t kStationApplicationId = kApplicationIdDeskset;

inline std::uint32_t StationVersion() {
  return CSoftwareVersion(4, 3, 3, 1, SoftwarePlatform::WindowsX86).GetPacked();
}

}  // namespace orun
