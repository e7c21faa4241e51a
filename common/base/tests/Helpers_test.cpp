/*
 * Checks a set of small base helpers: the CPU usage meter, file access limited to one folder, text
 * functions and the system timer resolution. The averaging test feeds the meter scripted counters
 * under a manual clock, so its results are exact, while a second test uses the real counters and
 * checks only their range. File tests work in temporary folders. Clock, environment and timer
 * settings belong to the whole process, so the tests that change them also reset them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/base/CCpuUsage.h"
#include "common/base/DataFile.h"
#include "common/base/StringHelpers.h"
#include "common/base/SystemTimerResolution.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Every sample adds the given busy and process shares of 1,000 ns of total time.
class CScriptedCpuTimes final : public ICpuTimesSource {
 public:
  int systemPercent = 0;
  int processPercent = 0;
  bool ReadSystem(SystemCpuTimes& times) override {
    m_total += 1000;
    // The counters only grow, and usage lies in their differences: at 70 percent busy, idle gains
    // 300 of the 1,000 ns.
    m_idle += 10 * (100 - systemPercent);
    // m_user stays 0, so the second value is the whole total with the idle share included.
    times = {m_idle, m_total - m_user, m_user};
    return true;
  }
  bool ReadProcess(ProcessCpuTimes& times) override {
    m_process += 10 * processPercent;
    times = {0, m_process};
    return true;
  }

 private:
  std::uint64_t m_total = 0, m_idle = 0, m_user = 0, m_process = 0;
};

class CCpuUsageTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProcessClock(&clock); }
  // The clock is a member of the fixture and dies with it, so the process must stop pointing at it
  // first.
  void TearDown() override { SetProcessClock(nullptr); }
  CManualClock clock;
};

TEST_F(CCpuUsageTest, AveragesTheLastFiveSamplesAndSamplesAtMostEvery500Ms) {
  CScriptedCpuTimes source;
  CCpuUsage meter(&source);
  int system = -1, process = -1;
  // Percentages per sample and the averages expected after it.
  struct Row { int system, process, averageSystem, averageProcess; };
  // Averages drop the fraction and cover at most five samples. After the third, (50 + 70 + 10) / 3
  // gives 43. The sixth pushes out the first: (70 + 10 + 30 + 90 + 100) / 5 is 60 for the system
  // and (30 + 20 + 0 + 40 + 100) / 5 is 38 for the process.
  const Row rows[] = {{50, 10, 50, 10}, {70, 30, 60, 20}, {10, 20, 43, 20}, {30, 0, 40, 15},
                      {90, 40, 50, 20}, {100, 100, 60, 38}};
  for (const Row& row : rows) {
    source.systemPercent = row.system;
    source.processPercent = row.process;
    // Just over the 500 ms limit, so each row takes a new sample.
    clock.AdvanceMs(501);
    meter.GetUsage(system, process);
    EXPECT_EQ(system, row.averageSystem) << "sample " << row.system;
    EXPECT_EQ(process, row.averageProcess) << "sample " << row.system;
  }
  // 100 ms later the cached averages come back without a new sample.
  source.systemPercent = 0;
  // The source now reports 0 percent, so a new sample would show: the average would fall from 60
  // to 46.
  clock.AdvanceMs(100);
  int again = -1;
  meter.GetUsage(again, process);
  EXPECT_EQ(again, system);
}

TEST(CCpuUsage, StaysWithinZeroToHundredUnderABusyThread) {
  CCpuUsage meter;
  int system = -1, process = -1;
  meter.GetUsage(system, process);
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    std::atomic<unsigned> spin{0};
    while (!stop.load(std::memory_order_relaxed)) spin.fetch_add(1, std::memory_order_relaxed);
  });
  // Two waits of 300 ms together pass the 500 ms limit, so by the last reading a sample has been
  // taken while the thread was spinning.
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    meter.GetUsage(system, process);
    EXPECT_GE(system, 0);
    EXPECT_LE(system, 100);
    EXPECT_GE(process, 0);
    EXPECT_LE(process, 100);
  }
  stop = true;
  busy.join();
  EXPECT_GT(system, 0);
}

TEST(DataFile, RefusesNamesThatAreNotOnePlainComponent) {
  test::CTempFolder temp;
  const std::string folder = temp / "Graphics Files";
  ASSERT_TRUE(WriteFileAtomic(temp / "secret.txt", "secret"));
  char buffer[16];
  std::size_t read = 0;
  std::uint16_t sum = 0;
  // secret.txt lies one level above folder, so a name that climbed out would reach a real file.
  // Backslashes are refused like slashes, and so are the empty name and the dot names.
  for (const char* name : {"../secret.txt", "..", ".", "", "a/b.png", "/etc/passwd", "..\\secret.txt",
                           "sub/../../secret.txt"}) {
    EXPECT_FALSE(ReadDataFile(name, folder, buffer, sizeof buffer, read)) << name;
    EXPECT_FALSE(WriteDataFile(name, folder, 1, "x")) << name;
    EXPECT_FALSE(ComputeFileChecksum(name, folder, sum)) << name;
  }
  // The refused writes must not have touched the file outside.
  EXPECT_EQ(ReadWholeFile(temp / "secret.txt").value_or(""), "secret");
}

TEST(DataFile, WritesReadsAndSumsAFileInItsFolder) {
  test::CTempFolder temp;
  const std::string folder = temp / "Sound Files";
  const std::string bytes(300, '\xFF');
  ASSERT_TRUE(WriteDataFile("Tone.wav", folder, bytes.size(), bytes.data()));
  char buffer[400];
  std::size_t read = 0;
  ASSERT_TRUE(ReadDataFile("Tone.wav", folder, buffer, sizeof buffer, read));
  EXPECT_EQ(read, 300u);
  // A buffer smaller than the file is no error: the read stops at 10 bytes and reports that count.
  ASSERT_TRUE(ReadDataFile("Tone.wav", folder, buffer, 10, read));
  EXPECT_EQ(read, 10u);
  // Bytes are summed as unsigned values and kept to 16 bits: 76,500 - 65,536 = 10,964. Summed as
  // signed chars, each 0xFF would count as -1 and give 65,236.
  std::uint16_t sum = 0;
  ASSERT_TRUE(ComputeFileChecksum("Tone.wav", folder, sum));
  EXPECT_EQ(sum, 10964);  // 300 * 255 mod 65,536
  EXPECT_FALSE(ReadDataFile("Missing.wav", folder, buffer, sizeof buffer, read));
  EXPECT_TRUE(RemoveFile(folder + "/Tone.wav"));
  // The file is already gone, and removing nothing counts as a failure.
  EXPECT_FALSE(RemoveFile(folder + "/Tone.wav"));
}

TEST(DataFile, ReportsAFailedWriteAsAFailure) {
  test::CTempFolder temp;
  ASSERT_TRUE(WriteFileAtomic(temp / "file", "x"));
  EXPECT_FALSE(WriteDataFile("a.png", temp / "file", 1, "x"));  // the folder is a file
}

TEST(DataFile, ApplicationDataFolderIsCreatedUnderTheDataHome) {
  test::CTempFolder temp;
  setenv("XDG_DATA_HOME", (temp / "home").c_str(), 1);
  EXPECT_EQ(GetApplicationDataFolder("Orun", "Deskset"), temp / "home/Orun/Deskset/");
  // Succeeds on a folder that already exists.
  EXPECT_TRUE(CreateFolders(temp / "home/Orun/Deskset"));
  // A plain file stands where the folder should go, so it cannot be created and the result is an
  // empty path.
  ASSERT_TRUE(WriteFileAtomic(temp / "home/Blocked", "x"));
  EXPECT_EQ(GetApplicationDataFolder("Blocked"), "");
  unsetenv("XDG_DATA_HOME");
}

TEST(StringHelpers, BooleanTextUpperCaseAndTrimming) {
  for (const char* yes : {"ON", "YES", "1"}) EXPECT_TRUE(ParseBooleanText(yes)) << yes;
  // The match is exact: case counts and a trailing space is not trimmed.
  for (const char* no : {"on", "Yes", "0", "", "ON ", "TRUE"}) EXPECT_FALSE(ParseBooleanText(no)) << no;
  std::string text = "Crossbar ü 1";
  ToUpperString(text);
  // Only ASCII letters change; the two bytes of ü pass through, so the text stays valid UTF-8.
  EXPECT_EQ(text, "CROSSBAR ü 1");
  text = "name,,;,";
  // The second argument is a set of characters, not a suffix: commas and semicolons go in whatever
  // order they stand, up to the first other character.
  TrimTrailingChars(text, ",;");
  EXPECT_EQ(text, "name");
  text = ",,,";
  TrimTrailingChars(text, ",");
  EXPECT_EQ(text, "");
  text = "value \t\r\n";
  TrimTrailingWhitespace(text);
  EXPECT_EQ(text, "value");
}

TEST(StringHelpers, CutsUtf8ToAByteCountOnlyBetweenCharacters) {
  // The limit counts bytes, and a cut inside a character moves back to its start. Two euro signs
  // take 6 bytes, so a limit of 5 leaves one sign of 3 bytes.
  const struct {
    const char* text;
    std::size_t maxBytes;
    const char* cut;
  } rows[] = {
      {"Desk", 19, "Desk"},
      {"", 0, ""},
      {"abc", 0, ""},
      {"a\u00fcb", 2, "a"},           // ü is two bytes: not split
      {"a\u00fcb", 3, "a\u00fc"},
      {"\u20ac\u20ac", 5, "\u20ac"},     // three-byte characters
      {"x\U0001F600", 4, "x"},          // a four-byte character
      {"x\U0001F600", 5, "x\U0001F600"},
  };
  for (const auto& row : rows) EXPECT_EQ(CutUtf8Bytes(row.text, row.maxBytes), row.cut) << row.text << " " << row.maxBytes;
}

TEST(StringHelpers, Utf8ToLatin1KeepsLatin1AndMarksEverythingElse) {
  struct Case {
    const char* utf8;
    const char* latin1;
  };
  // Characters up to U+00FF become one byte, and a valid character above that becomes one question
  // mark however many bytes it had. Some literals are split in two because a hex escape would
  // otherwise take the following 5 or b as another digit.
  const Case cases[] = {
      {"plain", "plain"},
      {"M\xC3\xBCller \xC2\xA3\xC3\xBF", "M\xFCller \xA3\xFF"},      // U+00FC, U+00A3, U+00FF
      {"\xE2\x82\xAC" "5", "?5"},                                       // U+20AC
      {"a\xF0\x9F\x98\x80" "b", "a?b"},                                // one character beyond the BMP
      {"\xFF\xC3", "??"},                                              // invalid bytes, a cut sequence
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

TEST(SystemTimerResolution, SameRequestTwiceChangesNothingAndZeroEndsIt) {
  // The setting is shared by the process, so this test relies on nothing having left it on.
  ASSERT_EQ(SystemTimerResolution(), 0);
  SetSystemTimerResolution(1);
  EXPECT_EQ(SystemTimerResolution(), 1);
  const std::uint64_t start = MonotonicMs();
  SetSystemTimerResolution(1);
  EXPECT_LT(MonotonicMs() - start, 50u);  // no settling sleep: nothing was done
  SetSystemTimerResolution(0);
  EXPECT_EQ(SystemTimerResolution(), 0);
  EXPECT_LE(MeasureSleepGranularityMs(), 50);
}

}  // namespace
}  // namespace orun
