#pragma once
// Numbers the operator types into the dialogs: decimal digits only, leading
// zeros allowed ("010" is 10), within a range.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orun {

// Nothing for an empty text, any character but a digit, or a value outside
// low..high.
std::optional<std::uint32_t> ParseDecimalInRange(std::string_view text, std::uint32_t low, std::uint32_t high);

}  // namespace orun
