/*
 * Builds the value digit by digit and gives up as soon as it passes high; low is tested at the
 * end, since "12" passes through 1 on its way.
 */
#include "deskset/DecimalText.h"

namespace orun {

std::optional<std::uint32_t> ParseDecimalInRange(std::string_view text, std::uint32_t low, std::uint32_t high) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > high) return std::nullopt;  // also keeps long texts from overflowing
  }
  if (value < low) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace orun
