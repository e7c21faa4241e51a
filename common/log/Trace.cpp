/*
 * Formats trace lines and hands them to the sink and, if enabled, to standard error. The public
 * functions expand a shared body that calls FormatAndWrite, which goes on to WriteLine; the
 * filtered ones ask DebugFilter first. Reports of the platform layer enter at WriteLine, already
 * formatted, and so get the same prefix and outputs.
 */
#include "common/log/Trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace orun {
namespace {

// 50 characters and the terminator.
constexpr std::size_t kPrefixChars = 51;

std::atomic<TraceSink> g_sink{nullptr};
char g_prefix[kPrefixChars] = "";
std::atomic<bool> g_debugOutput{[] {
  const char* v = std::getenv("ORUN_DEBUG_OUTPUT");
  return v && *v == '1';
}()};

void WriteLine(const char* text) {
  char line[kTraceLineChars];
  std::snprintf(line, sizeof line, "%s%s", g_prefix, text);
  // Loaded once into a local, so a sink removed by another thread between the test and the call
  // cannot turn into a null call.
  if (TraceSink sink = g_sink.load(std::memory_order_acquire)) sink(line);
  if (g_debugOutput.load(std::memory_order_relaxed)) {
    std::size_t n = std::strlen(line);
    // The break is added after the sink has run, because sinks take lines without one. It
    // overwrites the terminator, which write does not need.
    if (n + 1 < sizeof line) line[n++] = '\n';
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, n);
  }
}

void FormatAndWrite(const char* format, va_list args) {
  char text[kTraceLineChars];
  // After a formatting error the line still goes out, with nothing but its prefix.
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  WriteLine(text);
}

// The platform layer's reports become trace lines as soon as the trace is linked.
[[maybe_unused]] const bool g_platformHooked = (SetPlatformLogHook(&WriteLine), true);

}  // namespace

// A macro, because va_start has to run in the variadic function itself.
#define ORUN_TRACE_BODY(format)        \
  va_list args;                        \
  va_start(args, format);              \
  FormatAndWrite(format, args);        \
  va_end(args)

void TracePrint(const char* format, ...) { ORUN_TRACE_BODY(format); }

void TraceUnfiltered(std::uint32_t, const char* format, ...) { ORUN_TRACE_BODY(format); }

// The filter is tested before any formatting, so a suppressed line costs no more than the scan of
// the words. Its arguments are still evaluated by the caller.
#define ORUN_FILTERED_TRACE(name, type)                                  \
  void name(std::uint32_t code, const char* format, ...) {              \
    if (!DebugFilter().IsEnabled(type, code)) return;                    \
    ORUN_TRACE_BODY(format);                                             \
  }

ORUN_FILTERED_TRACE(TraceError, TraceType::Error)
ORUN_FILTERED_TRACE(TraceWarning, TraceType::Warning)
ORUN_FILTERED_TRACE(TraceInfo, TraceType::Info)
ORUN_FILTERED_TRACE(TraceDetail, TraceType::Detail)

void SetDebugLogPrefix(const char* prefix) { std::snprintf(g_prefix, sizeof g_prefix, "%s", prefix ? prefix : ""); }

void SetDebugLogSink(TraceSink sink) { g_sink.store(sink, std::memory_order_release); }

TraceSink GetDebugLogSink() { return g_sink.load(std::memory_order_acquire); }

}  // namespace orun
