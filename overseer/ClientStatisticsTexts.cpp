/*
 * Supplies the wording of the client statistics view: column headers with widths, the legend and
 * readable durations. The headers and legend come from constant tables, and a duration is computed
 * from its argument alone, so nothing here keeps state between calls.
 */
#include "overseer/ClientStatisticsTexts.h"

#include <cstdio>

namespace orun {
namespace {

// The position is the column number: 0 to 20 are the standard columns, 21 to 25 the debug ones. A
// new entry in the middle shifts the numbers after it, and one entry too few would leave a null
// header at the end.
const StatisticsColumn kColumns[kStatisticsDebugColumns] = {
    {"", 40},         {"Client", 150},  {"State", 60},      {"Duration", 90},  {"DEC", 40},
    {"DSCD", 70},     {"SARAE", 55},    {"SAPLLS", 55},     {"SAPLLM", 55},    {"SAPLSL", 55},
    {"SA Jitter", 60}, {"RARBD", 55},   {"RAPLLS", 55},     {"RAPLLM", 55},    {"RAPLSL", 55},
    {"RA Jitter", 60}, {"CPU", 40},     {"Battery", 0},     {"IP Address", 100}, {"Version", 115},
    {"Description", 195}, {"RABAP", 55}, {"SABAP", 55},     {"Underrun", 55},  {"Clipping", 55},
    {"RAPDFRS", 55},
};

// Repeats the abbreviations of the column table by hand, so a renamed header needs the same change
// here.
const char* const kLegend[][2] = {
    {"DEC:", "Disconnect Event Count"},
    {"DSCD:", "Disconnect State Cumulative Duration"},
    {"SARAE:", "Send Audio Rate After Encoding (Kbps)"},
    {"SAPLLS:", "Send Audio Packet Loss Last Second (%)"},
    {"SAPLLM:", "Send Audio Packet Loss Last Minute (%)"},
    {"SAPLSL:", "Send Audio Packet Loss Since Login (%)"},
    {"SA Jitter: ", "Send Audio Packet Jitter (ms) *"},
    {"RARBD:", "Receive Audio Rate Before Decoding (Kbps)"},
    {"RAPLLS:", "Receive Audio Packet Loss Last Second (%)"},
    {"RAPLLM:", "Receive Audio Packet Loss Last Minute (%)"},
    {"RAPLSL:", "Receive Audio Packet Loss Since Login (%)"},
    {"RA Jitter: ", "Receive Audio Packet Jitter (ms) *"},
};

}  // namespace

const char* const kStatisticsLegendTitle = "Client Statistics Legend";

const StatisticsColumn& StatisticsColumnAt(int column) {
  // A number outside the table yields column 0 rather than a read past its end.
  return kColumns[column >= 0 && column < kStatisticsDebugColumns ? column : 0];
}

std::string FormatStatisticsDuration(std::int64_t seconds, bool minutesFromFive) {
  // A negative span is shown as "0s".
  if (seconds < 0) seconds = 0;
  // Each remainder strips the larger units: 93784 seconds become 1 day, 2 hours, 3 minutes and 4
  // seconds, shown as "1d, 2h, 3m" because seconds are dropped from one hour on.
  const long long days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60,
                  rest = seconds % 60;
  char text[64];
  // The largest unit that is not 0 picks the form. With minutesFromFive, 299 seconds give "4m,
  // 59s" and 300 give "5m"; without it, 300 give "5m, 0s".
  if (days > 0) std::snprintf(text, sizeof text, "%lldd, %lldh, %lldm", days, hours, minutes);
  else if (hours > 0) std::snprintf(text, sizeof text, "%lldh, %lldm", hours, minutes);
  else if (minutesFromFive && seconds >= 300) std::snprintf(text, sizeof text, "%lldm", minutes);
  else if (minutes > 0) std::snprintf(text, sizeof text, "%lldm, %llds", minutes, rest);
  else std::snprintf(text, sizeof text, "%llds", rest);
  return text;
}

std::string StatisticsLegendText() {
  std::string text;
  for (const auto& [abbreviation, meaning] : kLegend) text += std::string(abbreviation) + "\t" + meaning + "     \n";
  // Explains the asterisk that ends the two jitter entries above.
  text += "\n* The first jitter value is highest network jitter     \n"
          "  recorded in the last second and the second jitter     \n"
          "  value is the current jitter buffer size.";
  return text;
}

}  // namespace orun
