#pragma once
// Application ids: the 32-bit constant that names the kind of program at the
// far end of a link, sent with the packed version in its first message.
#include <cstdint>

namespace orun {

inline constexpr std::uint32_t kApplicationIdDeskset = 0x32166370u;
inline constexpr std::uint32_t kApplicationIdPortlink = 0x5F19E676u;
inline constexpr std::uint32_t kApplicationIdOverseer = 0x4D2735EFu;
inline constexpr std::uint32_t kApplicationIdCrossbar = 0xE992A923u;
// The tally and level-meter display.
inline constexpr std::uint32_t kApplicationIdTallyDisplay = 0x23F93A2Fu;
// Crossbar under the ids of its other editions.
inline constexpr std::uint32_t kApplicationIdCrossbarEditions[] = {0x58EB009Cu, 0x0B23A16Du, 0x364D4602u};

constexpr bool IsServerApplicationId(std::uint32_t id) {
  if (id == kApplicationIdCrossbar) return true;
  for (std::uint32_t edition : kApplicationIdCrossbarEditions)
    if (id == edition) return true;
  return false;
}

}  // namespace orun
