#pragma once
// A report leaves the console as a file or on paper. The file: the bytes
// FF FE, then each line of the text followed by CR LF, in UTF-16LE. The
// paper: lines laid on pages the way a line printer does it, as many whole
// lines as fit between the top and bottom margins (half an inch each).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orun {

std::vector<std::string> ReportLines(std::string_view text);
std::string ReportFileBytes(std::string_view text);
// False, with the reason, when the file cannot be written.
bool SaveReportFile(const std::string& path, std::string_view text, std::string& error);

struct ReportPageMetrics {
  int pageHeight = 0;  // device units
  int topMargin = 0;   // half the vertical dots per inch
  int lineHeight = 1;
};
// Lines per page (at least 1) and the number of pages for `lines` lines.
int ReportLinesPerPage(const ReportPageMetrics& metrics);
int ReportPageCount(std::size_t lines, const ReportPageMetrics& metrics);

}  // namespace orun
