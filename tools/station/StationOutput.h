#pragma once
// The station's lines on standard output and standard error. Steps print
// from the main thread, the link and the audio threads print what they
// hear: each line goes out whole and at once.
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace orun {

class CStationOutput {
 public:
  CStationOutput(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}
  [[gnu::format(printf, 2, 3)]] void Line(const char* format, ...);
  [[gnu::format(printf, 2, 3)]] void Error(const char* format, ...);

 private:
  void Write(std::FILE* file, const char* prefix, const char* format, va_list args);

  std::FILE* const m_out;
  std::FILE* const m_err;
  std::mutex m_mutex;
};

}  // namespace orun
