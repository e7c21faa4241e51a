#pragma once
// Texts of the client statistics view: durations, the column headers and
// widths, the legend.
#include <cstdint>
#include <string>

namespace orun {

inline constexpr int kStatisticsColumns = 21;       // 0-20
inline constexpr int kStatisticsDebugColumns = 26;  // with the five "/Debug" columns
struct StatisticsColumn {
  const char* header;
  int width;
};
// Column 16 is 80 wide with "/Debug"; column 1 is sized to its contents.
const StatisticsColumn& StatisticsColumnAt(int column);

// "%dd, %dh, %dm", "%dh, %dm", then "%dm, %ds" or "%ds"; with
// minutesFromFive (the disconnected time) "%dm" from five minutes on.
std::string FormatStatisticsDuration(std::int64_t seconds, bool minutesFromFive);

extern const char* const kStatisticsLegendTitle;
std::string StatisticsLegendText();

}  // namespace orun
