/*
 * Turns a report's text into lines, and these either into the bytes of a file or, by count, into
 * printed pages. Saving builds the whole file in memory before one write, and the page count rests
 * on the lines per page.
 */
#include "overseer/ReportOutput.h"

#include <algorithm>

#include "platform/File.h"
#include "platform/Text.h"

namespace orun {

std::vector<std::string> ReportLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line feed adds no empty last line, while blank lines inside stay: "a\n\nb\n" gives
  // "a", "" and "b".
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string ReportFileBytes(std::string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const std::string& line : ReportLines(text)) bytes += Utf16ToLeBytes(Utf8ToUtf16(line + "\r\n"));
  return bytes;
}

bool SaveReportFile(const std::string& path, std::string_view text, std::string& error) {
  return WriteFileAtomic(path, ReportFileBytes(text), &error);
}

int ReportLinesPerPage(const ReportPageMetrics& m) {
  const int lineHeight = std::max(1, m.lineHeight);
  // Whole lines between the margins: the last one ends above the bottom margin.
  const int room = m.pageHeight - 2 * m.topMargin;
  return std::max(1, room / lineHeight);
}

int ReportPageCount(std::size_t lines, const ReportPageMetrics& metrics) {
  const auto perPage = static_cast<std::size_t>(ReportLinesPerPage(metrics));
  // Rounds up: at 60 lines a page, 61 lines take 2 pages; no lines still take 1.
  return static_cast<int>(std::max<std::size_t>(1, (lines + perPage - 1) / perPage));
}

}  // namespace orun
