/*
 * Exercises log files on disk: CLogFile itself, the debug log that TracePrint feeds through an
 * installed sink, and the activity log that also feeds a pane. Files are written in a temporary
 * folder and read back as UTF-16 or raw bytes. The sink and the pane appender outlive a single
 * test, so the tests clear what they install.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/log/ActivityLog.h"
#include "common/log/CLogFile.h"
#include "common/log/DebugLog.h"
#include "common/log/Trace.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// One-digit month, day, hour, minute and second, and 12 ms, make missing zero padding show.
const LocalTime kWhen{2026, 3, 7, 9, 5, 4, 12};

// The first two bytes are dropped whether or not they are FF FE; only hasBom tells. An unreadable
// or empty file gives empty text and hasBom false.
std::u16string ReadUtf16File(const std::string& path, bool* hasBom = nullptr) {
  const std::string bytes = ReadWholeFile(path).value_or("");
  if (hasBom) *hasBom = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  return LeBytesToUtf16(bytes.size() >= 2 ? bytes.substr(2) : "");
}

TEST(CLogFile, DatedNameHoldsBaseNameLocalDateAndMinute) {
  EXPECT_EQ(CLogFile::DatedName("/data/Debug Logs/", "Debug_Log", kWhen),
            "/data/Debug Logs/Debug_Log_2026-03-07_09-05.txt");
  EXPECT_EQ(CLogFile::DatedName("/data/Activity Logs", "Activity_Log", kWhen),
            "/data/Activity Logs/Activity_Log_2026-03-07_09-05.txt");
}

TEST(CLogFile, WritesUtf16LeAfterAByteOrderMark) {
  test::CTempFolder temp;
  CLogFile log;
  ASSERT_EQ(log.CreateDated(temp.Path(), "Activity_Log", kWhen), 0);
  EXPECT_EQ(log.WriteText("Zürich \xF0\x9F\x8E\xA4\r\n"), 0);
  log.Close();
  bool bom = false;
  EXPECT_EQ(ReadUtf16File(temp / "Activity_Log_2026-03-07_09-05.txt", &bom), u"Zürich \U0001F3A4\r\n");
  EXPECT_TRUE(bom);
}

TEST(CLogFile, SecondOpeningInTheSameMinuteAppendsInsteadOfWiping) {
  test::CTempFolder temp;
  CLogFile log;
  ASSERT_EQ(log.CreateDated(temp.Path(), "Debug_Log", kWhen), 0);
  log.WriteText("before restart\r\n");
  // The log is still open here, and the same minute gives the same name, so this call meets a file
  // that already has text.
  ASSERT_EQ(log.CreateDated(temp.Path(), "Debug_Log", kWhen), 0);
  log.WriteText("after restart\r\n");
  log.Close();
  EXPECT_EQ(ReadUtf16File(temp / "Debug_Log_2026-03-07_09-05.txt"), u"before restart\r\nafter restart\r\n");
}

TEST(CLogFile, WritingAfterCloseDoesNothingAndReportsSuccess) {
  test::CTempFolder temp;
  CLogFile log;
  ASSERT_EQ(log.Create(temp / "a.txt"), 0);
  log.Close();
  EXPECT_EQ(log.WriteText("lost"), 0);
  // Only the byte order mark is there; the fallback "?" keeps an unreadable file from looking like
  // an empty one.
  EXPECT_EQ(ReadWholeFile(temp / "a.txt").value_or("?"), "\xFF\xFE");
}

TEST(CLogFile, CreateInAMissingFolderFailsWithAnErrnoResult) {
  test::CTempFolder temp;
  CLogFile log;
  EXPECT_EQ(log.Create(temp / "missing/a.txt"), HresultFromErrno(ENOENT));
  EXPECT_FALSE(log.IsOpen());
}

TEST(CLogFile, ActivityLogReadsBackInChunksWhileOpen) {
  test::CTempFolder temp;
  CLogFile log;
  ASSERT_EQ(log.Create(temp / "Activity.txt"), 0);
  log.WriteText("abc");
  int fd = -1;
  ASSERT_EQ(OpenActivityLogFile(temp / "Activity.txt", fd), 0);
  char buffer[4];
  // size goes in as the buffer's room and comes back as the bytes read, so it is set again before
  // each call.
  std::size_t size = sizeof buffer;
  ASSERT_EQ(ReadActivityLogFile(fd, buffer, size), 0);
  EXPECT_EQ(size, 4u);
  size = sizeof buffer;
  ASSERT_EQ(ReadActivityLogFile(fd, buffer, size), 0);
  EXPECT_EQ(size, 4u);  // 2 + 3 * 2 bytes in all
  size = sizeof buffer;
  EXPECT_EQ(ReadActivityLogFile(fd, buffer, size), 0);
  EXPECT_EQ(size, 0u);
  CloseActivityLogFile(fd);
  size = sizeof buffer;
  EXPECT_EQ(ReadActivityLogFile(-1, buffer, size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(OpenActivityLogFile(temp / "none.txt", fd), 0);
}

TEST(DebugLog, LineCarriesDateTimeToTheMillisecond) {
  EXPECT_EQ(FormatDebugLogLine(kWhen, "hello"), u"03/07/2026 09:05:04.012 - hello\r\n");
}

TEST(DebugLog, LongLineIsCutAt300CharactersAndKeepsItsLineBreak) {
  const std::string line(999, 'x');
  const std::u16string cut = FormatDebugLogLine(kWhen, line.c_str());
  ASSERT_EQ(cut.size(), kDebugLogLineChars);
  EXPECT_EQ(cut.substr(cut.size() - 2), u"\r\n");
  EXPECT_EQ(cut[cut.size() - 3], u'x');

  // A character outside the BMP straddling the cut is dropped whole.
  std::string wide(298 - 26 - 1, 'y');
  // The 26-character stamp and 271 y fill 297 of the 298 units before the line break. The
  // surrogate pair would need units 298 and 299, so keeping only what fits would leave half a
  // character.
  wide += "\xF0\x9F\x8E\xA4tail";
  const std::u16string cutPair = FormatDebugLogLine(kWhen, wide.c_str());
  EXPECT_EQ(cutPair.substr(cutPair.size() - 3), u"y\r\n");
}

TEST(DebugLog, OpenInstallsTheWriterAndCloseRemovesIt) {
  test::CTempFolder temp;
  ASSERT_EQ(OpenDebugLog(temp.Path()), 0);
  EXPECT_EQ(GetDebugLogSink(), GetDebugLogWriter());
  const std::string path = GetDebugLogFile().Path();
  TracePrint("traced %d", 42);
  CloseDebugLog();
  EXPECT_EQ(GetDebugLogSink(), nullptr);
  TracePrint("after close");
  const std::u16string text = ReadUtf16File(path);
  EXPECT_NE(text.find(u" - traced 42\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"after close"), std::u16string::npos);
}

TEST(DebugLog, FailedOpenLeavesTheSinkAsItWas) {
  test::CTempFolder temp;
  EXPECT_NE(OpenDebugLog(temp / "missing"), 0);
  // The sink is shared by the process: null is the expected value because nothing is installed
  // when this test starts.
  EXPECT_EQ(GetDebugLogSink(), nullptr);
}

TEST(DebugLog, AFailedOpenNamesTheDebugLogNotTheActivityLog) {
  test::CTempFolder temp;
  test::CTraceCapture trace;
  EXPECT_NE(OpenDebugLog(temp / "missing"), 0);
  // The / binds before the +, so the folder path is joined first and then appended to the message.
  EXPECT_EQ(trace.Count("Unable to create Debug Log file: " + temp / "missing"), 1) << trace.All();
  EXPECT_EQ(trace.Count("Activity Log"), 0) << trace.All();
}

std::string g_paneLine;
// Keeps only the latest line, so the last LogActivity call decides what the test sees.
void CapturePane(const char* text) { g_paneLine = text; }

TEST(ActivityLog, LineReachesPaneAndFileStampedAndCut) {
  test::CTempFolder temp;
  SetLogPaneAppender(&CapturePane);
  ASSERT_TRUE(OpenActivityLog(temp.Path()));
  const std::string path = GetActivityLogFile().Path();
  EXPECT_EQ(path.find(temp.Path() + "Activity Logs/Activity_Log_"), 0u);
  LogActivity("Server %s started", "Crossbar");
  const std::string longText(400, 'z');
  LogActivity("%s", longText.c_str());
  SetActivityLogToFile(false);
  LogActivity("not in the file");
  CloseActivityLog();
  SetLogPaneAppender(nullptr);

  EXPECT_EQ(g_paneLine, "not in the file");
  bool bom = false;
  const std::string text = Utf16ToUtf8(ReadUtf16File(path, &bom));
  EXPECT_TRUE(bom);
  // "MM/DD/YY hh:mm:ss - text\r\n"
  ASSERT_GE(text.size(), 20u);
  EXPECT_EQ(text[2], '/');
  EXPECT_EQ(text[5], '/');
  EXPECT_EQ(text[8], ' ');
  // The stamp takes 17 characters and the separator 3, so the text of a line starts at 20.
  EXPECT_EQ(text.substr(17, 3), " - ");
  const std::size_t second = text.find("\r\n") + 2;
  EXPECT_EQ(text.substr(20, second - 20), "Server Crossbar started\r\n");
  // Comparing to the end of the file also proves that the line logged with file output off is
  // absent.
  EXPECT_EQ(text.substr(second + 20), std::string(kActivityLineChars, 'z') + "\r\n");
}

TEST(ActivityLog, MissingFolderLeavesFileLoggingOff) {
  test::CTempFolder temp;
  SetActivityLogToFile(false);
  // A plain file under this name keeps the folder "blocked/" from being opened or made.
  EXPECT_TRUE(WriteFileAtomic(temp / "blocked", "x"));
  EXPECT_FALSE(OpenActivityLog(temp / "blocked/"));
  EXPECT_FALSE(IsActivityLogToFile());
}

}  // namespace
}  // namespace orun
