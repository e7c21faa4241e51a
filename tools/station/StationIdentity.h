#pragma once
// Who the test stations say they are: a Deskset desktop panel, current
// enough for every login; or, given a device's client type, a Portlink.
#include <cstdint>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"
#include "common/records/ClientTypes.h"

namespace orun {

inline constexpr std::uint8_t kStationClientType = 10;  // a desktop panel
inline constexpr std::uint32_t kStationApplicationId = kApplicationIdDeskset;

// The program a station of that client type is: devices log in as Portlink.
inline std::uint32_t StationApplicationId(std::uint8_t clientType) {
  return IsPortlinkType(clientType) ? kApplicationIdPortlink : kStationApplicationId;
}

inline std::uint32_t StationVersion() {
  return CSoftwareVersion(4, 3, 3, 1, SoftwarePlatform::WindowsX86).GetPacked();
}

}  // namespace orun
