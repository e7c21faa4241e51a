#pragma once
// Colour values as the records hold them (0x00BBGGRR, a top byte of flags)
// and as the toolkit draws them.
#include <wx/colour.h>

#include <cstdint>

namespace orun {

inline wxColour ColourFromRef(std::uint32_t ref) { return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }
inline std::uint32_t RefFromColour(const wxColour& colour) {
  return std::uint32_t{colour.Red()} | (std::uint32_t{colour.Green()} << 8) | (std::uint32_t{colour.Blue()} << 16);
}

}  // namespace orun
