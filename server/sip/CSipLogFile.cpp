/*
 * Appends dated lines to a file, and writes nothing when the path is empty or the file cannot be
 * opened, as Enabled then stays false.
 */
#include "server/sip/CSipLogFile.h"

#include <cstdarg>

#include "platform/LocalTime.h"
#include "server/sip/LibreHeaders.h"

namespace orun {

CSipLogFile::CSipLogFile(const std::string& path, SipLogLevel level) : m_level(level) {
  if (!path.empty()) m_file = std::fopen(path.c_str(), "a");
}

CSipLogFile::~CSipLogFile() {
  if (m_file != nullptr) std::fclose(m_file);
}

void CSipLogFile::Write(SipLogLevel level, const char* format, ...) {
  if (!Enabled(level)) return;
  static constexpr const char* kNames[] = {"ERR", "WARNING", "INFO", "DEBUG"};
  // libre formats the text first, as fprintf does not know %r and %J; what exceeds the buffer is
  // cut off.
  char line[4096];
  va_list arguments;
  va_start(arguments, format);
  (void)re_vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  const LocalTime now = LocalTimeNow();
  std::fprintf(m_file, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s %s\n", now.year, now.month, now.day, now.hour,
               now.minute, now.second, now.millisecond, kNames[static_cast<int>(level)], line);
  // Flushed per line, so the last lines survive a crash of the process.
  std::fflush(m_file);
}

}  // namespace orun
