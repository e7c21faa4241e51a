#pragma once
// The colours of the panels' look: where each numbered colour sits in the
// user-interface settings, and how a received ARGB colour becomes a display
// colour.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records/SystemRecords.h"

namespace orun {

// The field of colour 0..7 (0 bottom border .. 7 disabled text background;
// the top border colour has no number); nullptr for any other number.
// Member pointers, not addresses: the record is packed.
std::uint32_t tagUserInterfaceSettings::*UserInterfaceColorField(int colour);

// Colour 0..7 and file 0..2 (0 window background, 1 selector background,
// 2 logo: name of at most 20 characters and its 16-bit byte sum) of a
// settings record; false (nothing read or written) for any other number.
bool GetUserInterfaceColor(const tagUserInterfaceSettings& settings, int colour, std::uint32_t& argb);
bool SetUserInterfaceColor(tagUserInterfaceSettings& settings, int colour, std::uint32_t argb);
bool GetUserInterfaceFile(const tagUserInterfaceSettings& settings, int file, std::string& name,
                          std::uint16_t& checksum);
bool SetUserInterfaceFile(tagUserInterfaceSettings& settings, int file, std::string_view name,
                          std::uint16_t checksum);

// A colour with alpha 0 becomes 0 (no colour); otherwise the alpha byte is
// dropped, and opaque black becomes 0x010101 so that 0 keeps meaning none.
constexpr std::uint32_t kOpaqueBlackDisplayColor = 0x010101;
constexpr std::uint32_t StripColorAlpha(std::uint32_t argb) {
  if (argb < 0x01000000u) return 0;
  const std::uint32_t rgb = argb & 0x00FFFFFFu;
  return rgb == 0 ? kOpaqueBlackDisplayColor : rgb;
}

}  // namespace orun
