#pragma once
// The debug log: one dated UTF-16LE file per opening ("Debug_Log_YYYY-MM-DD_hh-mm.txt")
// that receives every trace line while it is open, each line stamped with
// the local date and time to the millisecond.
//
// Threads: the owning thread (Crossbar's application thread) opens and
// closes it; the writer runs on every thread that traces.
#include <cstddef>
#include <string>

#include "common/log/CLogFile.h"
#include "common/log/Trace.h"
#include "platform/LocalTime.h"

namespace orun {

// A line in the file holds at most 300 characters, its line break included.
constexpr std::size_t kDebugLogLineChars = 300;

// Creates the dated file in folder and installs its writer as the trace sink;
// on failure the sink stays as it was. 0 or an HRESULT-style error.
std::int32_t OpenDebugLog(const std::string& folder);
// Removes the sink and closes the file.
void CloseDebugLog();
// The open debug log (the administration interface reads the current file).
CLogFile& GetDebugLogFile();
// The writer that OpenDebugLog installs, for hosts that install it themselves.
TraceSink GetDebugLogWriter();

// "MM/DD/YYYY hh:mm:ss.mmm - <line>\r\n" as UTF-16, cut to 300 characters
// with the line break kept.
std::u16string FormatDebugLogLine(const LocalTime& when, const char* line);

}  // namespace orun
