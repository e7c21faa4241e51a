/*
 * Formats an activity line once and hands the same text to the trace, the pane appender if one is
 * set, and the dated file while logging is on. The appender and the file switch are atomics, so
 * they can change while other threads log.
 */
#include "common/log/ActivityLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/File.h"
#include "platform/Text.h"

namespace orun {
namespace {

CLogFile g_activityLog("Activity Log");
std::atomic<bool> g_logToFile{false};
std::atomic<LogPaneAppender> g_paneAppender{nullptr};

}  // namespace

std::string FormatLogLineStamp(const LocalTime& when) {
  char stamp[32];
  // The year keeps two digits: 2025 % 100 prints as 25.
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d - ", when.month, when.day, when.year % 100,
                when.hour, when.minute, when.second);
  return stamp;
}

void LogActivity(const char* format, ...) {
  char text[kTraceLineChars];
  va_list args;
  va_start(args, format);
  // After a formatting error the buffer's content can't be relied on, so the line becomes empty.
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  va_end(args);
  text[Utf8PrefixBytes(text, kActivityLineChars)] = '\0';

  // Passed through "%s" so that a percent sign in the finished text isn't read as a conversion.
  TraceUnfiltered(0, "%s", text);
  // Loaded once, so the pointer tested is the one called even if another thread replaces it in
  // between.
  if (LogPaneAppender appender = g_paneAppender.load(std::memory_order_acquire)) appender(text);
  if (g_logToFile.load(std::memory_order_acquire)) {
    std::string line = FormatLogLineStamp(LocalTimeNow());
    line += text;
    line += "\r\n";
    g_activityLog.WriteText(line);  // write errors are ignored
  }
}

void SetLogPaneAppender(LogPaneAppender appender) { g_paneAppender.store(appender, std::memory_order_release); }

bool OpenActivityLog(const std::string& programFolder) {
  const std::string folder = programFolder + "Activity Logs/";
  if (!CreateFolders(folder)) {
    TracePrint("ERROR: Unable to create Activity Log sub-directory");
    return false;
  }
  g_activityLog.CreateDated(folder, "Activity_Log");  // failure traced; writes then do nothing
  // Set after CreateDated: a thread that reads true here also sees the file's set-up.
  g_logToFile.store(true, std::memory_order_release);
  return true;
}

void CloseActivityLog() { g_activityLog.Close(); }

void SetActivityLogToFile(bool on) { g_logToFile.store(on, std::memory_order_release); }

bool IsActivityLogToFile() { return g_logToFile.load(std::memory_order_acquire); }

CLogFile& GetActivityLogFile() { return g_activityLog; }

}  // namespace orun
