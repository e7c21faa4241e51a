#pragma once
// A Windows build's version as the login messages carry it.
#include <cstdint>

#include "common/base/CSoftwareVersion.h"

namespace orun::test {

inline std::uint32_t PackedWindowsVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t third,
                                          std::uint16_t fourth) {
  return CSoftwareVersion(major, minor, third, fourth, SoftwarePlatform::WindowsX86).GetPacked();
}

}  // namespace orun::test
