/*
 * Stamps trace lines, converts them to UTF-16 and writes them to the one debug log file.
 * OpenDebugLog opens the file before it installs the sink, and CloseDebugLog takes the sink away
 * before it closes. A thread already inside the writer at that moment meets a closed file, which
 * ignores the write.
 */
#include "common/log/DebugLog.h"

#include <cstdio>

#include "platform/Text.h"

namespace orun {
namespace {

CLogFile g_debugLog("Debug Log");

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

void WriteDebugLogLine(const char* line) {
  const std::u16string text = FormatDebugLogLine(LocalTimeNow(), line);
  g_debugLog.Write(text.data(), text.size() * sizeof(char16_t));  // write errors are ignored
}

}  // namespace

std::u16string FormatDebugLogLine(const LocalTime& when, const char* line) {
  // 1,000 characters of trace line plus the 26-character stamp and the break.
  char text[kTraceLineChars + 64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03d - %s\r\n", when.month, when.day, when.year,
                when.hour, when.minute, when.second, when.millisecond, line ? line : "");
  std::u16string wide = Utf8ToUtf16(text);
  if (wide.size() > kDebugLogLineChars) {
    // 298 units plus CR LF make 300. If unit 298 is a high surrogate it goes too, and the line
    // ends at 299.
    std::size_t keep = kDebugLogLineChars - 2;
    if (IsHighSurrogate(wide[keep - 1])) --keep;  // never leave half a pair before the break
    wide.resize(keep);
    wide += u"\r\n";
  }
  return wide;
}

std::int32_t OpenDebugLog(const std::string& folder) {
  const std::int32_t result = g_debugLog.CreateDated(folder, "Debug_Log");
  if (result == 0) SetDebugLogSink(&WriteDebugLogLine);
  return result;
}

void CloseDebugLog() {
  // A sink that someone else installed in the meantime stays in place.
  if (GetDebugLogSink() == &WriteDebugLogLine) SetDebugLogSink(nullptr);
  g_debugLog.Close();
}

CLogFile& GetDebugLogFile() { return g_debugLog; }

TraceSink GetDebugLogWriter() { return &WriteDebugLogLine; }

}  // namespace orun
