#pragma once
// The one trace facility of every program. Lines are printf-style UTF-8;
// filtered prints test the process's debug filter first. Every line goes to
// the debugger output (standard error when ORUN_DEBUG_OUTPUT=1) and to the
// optional process-wide sink (the debug log file in practice).
// All functions may be called from any thread; they use only stack buffers.
#include <cstdint>

#include "common/log/CDebugFilter.h"
#include "common/log/TraceCode.h"

#include "platform/PlatformLog.h"

namespace orun {

constexpr int kTraceLineChars = 1000;  // a line is cut to 999 characters

// A sink receives each finished line (prefix included, no line break).
using TraceSink = void (*)(const char* line);

void TracePrint(const char* format, ...) ORUN_PRINTF(1, 2);
void TraceUnfiltered(std::uint32_t code, const char* format, ...) ORUN_PRINTF(2, 3);
void TraceError(std::uint32_t code, const char* format, ...) ORUN_PRINTF(2, 3);
void TraceWarning(std::uint32_t code, const char* format, ...) ORUN_PRINTF(2, 3);
void TraceInfo(std::uint32_t code, const char* format, ...) ORUN_PRINTF(2, 3);
void TraceDetail(std::uint32_t code, const char* format, ...) ORUN_PRINTF(2, 3);

// A prefix of at most 50 characters written before every line.
void SetDebugLogPrefix(const char* prefix);
void SetDebugLogSink(TraceSink sink);
TraceSink GetDebugLogSink();

}  // namespace orun
