#pragma once
// Crossbar's activity log: lines an operator should see (start-up, restarts,
// failover, errors of the environment). LogActivity sends each line to the
// trace, to the main window's log pane and, while file logging is on, to the
// dated file "Activity Logs/Activity_Log_YYYY-MM-DD_hh-mm.txt".
//
// Threads: LogActivity may be called from any thread and takes no lock of
// its own, so lines of different threads may interleave in the file. The
// application thread opens and closes the file and switches file logging;
// the main window installs its pane appender before the application starts.
#include <cstddef>
#include <string>

#include "common/log/CLogFile.h"
#include "common/log/Trace.h"
#include "platform/LocalTime.h"

namespace orun {

constexpr std::size_t kActivityLineChars = 250;

void LogActivity(const char* format, ...) ORUN_PRINTF(1, 2);

// Receives each activity line (text only, no stamp, no line break).
using LogPaneAppender = void (*)(const char* text);
void SetLogPaneAppender(LogPaneAppender appender);

// Creates "<programFolder>Activity Logs/" and the dated file in it and turns
// file logging on (also when only the file failed: writes then do nothing).
// False, traced, when the folder cannot be created.
bool OpenActivityLog(const std::string& programFolder);
void CloseActivityLog();
void SetActivityLogToFile(bool on);
bool IsActivityLogToFile();
CLogFile& GetActivityLogFile();

// "MM/DD/YY hh:mm:ss - ", the stamp of activity and log pane lines.
std::string FormatLogLineStamp(const LocalTime& when);

}  // namespace orun
