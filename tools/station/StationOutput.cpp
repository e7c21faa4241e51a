/*
 * Formats each line into a local buffer and holds the mutex only to print and flush it, so lines
 * from several threads come out whole; text beyond 1,023 characters is cut.
 */
#include "tools/station/StationOutput.h"

#include <cstdarg>

namespace orun {

void CStationOutput::Write(std::FILE* file, const char* prefix, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  const std::lock_guard lock(m_mutex);
  std::fprintf(file, "%s%s\n", prefix, text);
  std::fflush(file);
}

void CStationOutput::Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(m_out, "", format, args);
  va_end(args);
}

void CStationOutput::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(m_err, "error: ", format, args);
  va_end(args);
}

}  // namespace orun
