#pragma once
// How close the configuration's text comes to the 20,000,000 bytes its file
// once had to fit: the text grows as needed and is saved whatever its size,
// but the operator is told in the activity log when it nears or passes it.
#include <cstddef>

namespace orun {

inline constexpr std::size_t kConfigurationTextLimitBytes = 20000000;
inline constexpr std::size_t kConfigurationTextWarningBytes = kConfigurationTextLimitBytes / 10 * 9;

// Logs the error line above the limit, the warning line above 90 % of it.
void ReportConfigurationTextSize(std::size_t bytes);

}  // namespace orun
