#include "common/log/CDebugFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

constexpr std::uint32_t Word(std::uint32_t type, std::uint32_t target, std::uint32_t category,
                             std::uint32_t sub, std::uint32_t id) {
  return type << 29 | target << 26 | category << 16 | sub << 10 | id;
}

TEST(CDebugFilter, DefaultPassesWarningsButNotInfo) {
  CDebugFilter filter;
  EXPECT_TRUE(filter.IsWarningEnabled(TraceCode(kTraceClientHandler, 3)));
  EXPECT_TRUE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceWebServer)));
  EXPECT_FALSE(filter.IsInfoEnabled(TraceCode(kTraceClientHandler, 3)));
}

TEST(CDebugFilter, DetailWordForOneClientPassesOnlyThatClient) {
  CDebugFilter filter;
  const std::uint32_t w = Word(3, 7, kTraceClientHandler, 63, 5);
  filter.SetFilters(1, &w, false);
  EXPECT_TRUE(filter.IsDetailEnabled(TraceCode(kTraceClientHandler, 5)));
  EXPECT_TRUE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceClientHandler, 5)));
  EXPECT_FALSE(filter.IsDetailEnabled(TraceCode(kTraceClientHandler, 6)));
  EXPECT_FALSE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceAudioMixer, 5)));
}

TEST(CDebugFilter, FileWithCountZeroSilencesEverything) {
  test::CTempFolder temp;
  ASSERT_TRUE(WriteFileAtomic(temp / "DebugFilter.bin", std::string(4, '\0')));
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  EXPECT_EQ(filter.Load(), 0);
  EXPECT_FALSE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceClientHandler, 1)));
}

TEST(CDebugFilter, CountBeyondTheWordsPresentUsesOnlyWordsRead) {
  test::CTempFolder temp;
  std::string bytes(12, '\0');
  const std::uint32_t count = 1000, w1 = Word(2, 7, 1023, 63, 1023), w2 = 0;
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, &w1, 4);
  std::memcpy(bytes.data() + 8, &w2, 4);
  ASSERT_TRUE(WriteFileAtomic(temp / "DebugFilter.bin", bytes));
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  ASSERT_EQ(filter.Load(), 0);
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  EXPECT_EQ(filter.GetFilters(words), 2);
  EXPECT_TRUE(filter.IsInfoEnabled(TraceCode(kTraceAudioMixer)));
}

TEST(CDebugFilter, MissingFileKeepsTheFilterAndReportsError) {
  test::CTempFolder temp;
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  EXPECT_LT(filter.Load(), 0);
  EXPECT_TRUE(filter.IsWarningEnabled(TraceCode(kTraceAudioMixer)));
}

TEST(CDebugFilter, OwnRewriteIsNotSeenAsAChangeButAnOutsideEditIs) {
  test::CTempFolder temp;
  CManualClock clock;
  SetProcessClock(&clock);
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  const std::uint32_t w = Word(3, 7, 1023, 63, 1023);
  filter.SetFilters(1, &w, true);
  EXPECT_FALSE(filter.CheckFileChanged());  // first check records the time
  clock.AdvanceMs(5000);
  filter.SetFilters(1, &w, true);
  EXPECT_FALSE(filter.CheckFileChanged());
  // An outside edit with a distinct modification time.
  std::string bytes(4, '\0');
  ASSERT_TRUE(WriteFileAtomic(temp / "DebugFilter.bin", bytes));
  clock.AdvanceMs(4999);
  EXPECT_FALSE(filter.CheckFileChanged());  // not yet re-checked
  clock.AdvanceMs(1);
  EXPECT_TRUE(filter.CheckFileChanged());
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  EXPECT_EQ(filter.GetFilters(words), 0);
  SetProcessClock(nullptr);
}

TEST(Trace, LinesAreCutTo999CharactersAndCarryThePrefix) {
  std::vector<std::string> lines;
  {
    test::CTraceCapture trace;
    SetDebugLogPrefix("[P] ");
    TracePrint("%s", std::string(2000, 'x').c_str());
    TraceInfo(TraceCode(kTraceAudioMixer), "suppressed by the default filter");
    SetDebugLogPrefix("");
    lines = trace.Lines();
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 999u);
  EXPECT_EQ(lines[0].substr(0, 5), "[P] x");
}

}  // namespace
}  // namespace orun
