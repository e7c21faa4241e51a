/*
 * Tests the debug filter's matching rules, its file format and its change detection, then the
 * cutting and prefixing of trace lines. Most tests build their own CDebugFilter, so they start
 * from the default word and leave the process's filter alone. File tests write the bytes they need
 * into a temporary folder and check the result through GetFilters or IsEnabled. The change test
 * drives time with a manual clock instead of waiting.
 */
#include "common/log/CDebugFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Packs a filter word from its fields without masking, so each argument must fit its width.
// Word(3, 7, 7, 63, 5) is 0x7C07FC05: detail, any target, category 7, any subcategory, identifier
// 5.
constexpr std::uint32_t Word(std::uint32_t type, std::uint32_t target, std::uint32_t category,
                             std::uint32_t sub, std::uint32_t id) {
  return type << 29 | target << 26 | category << 16 | sub << 10 | id;
}

// The default word has type 1 and all ones in its other fields, so errors (0) and warnings (1)
// pass whatever their code, while info (2) does not.
TEST(CDebugFilter, DefaultPassesWarningsButNotInfo) {
  CDebugFilter filter;
  EXPECT_TRUE(filter.IsWarningEnabled(TraceCode(kTraceClientHandler, 3)));
  EXPECT_TRUE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceWebServer)));
  EXPECT_FALSE(filter.IsInfoEnabled(TraceCode(kTraceClientHandler, 3)));
}

// The detail word also admits an error from client 5, but severity does not override the other
// fields: an error of another category is still refused.
TEST(CDebugFilter, DetailWordForOneClientPassesOnlyThatClient) {
  CDebugFilter filter;
  const std::uint32_t w = Word(3, 7, kTraceClientHandler, 63, 5);
  filter.SetFilters(1, &w, false);
  EXPECT_TRUE(filter.IsDetailEnabled(TraceCode(kTraceClientHandler, 5)));
  EXPECT_TRUE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceClientHandler, 5)));
  EXPECT_FALSE(filter.IsDetailEnabled(TraceCode(kTraceClientHandler, 6)));
  EXPECT_FALSE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceAudioMixer, 5)));
}

// Four zero bytes are a complete file with count 0. Even errors must then be refused, which shows
// that the default word was replaced and not kept.
TEST(CDebugFilter, FileWithCountZeroSilencesEverything) {
  test::CTempFolder temp;
  ASSERT_TRUE(WriteFileAtomic(temp / "DebugFilter.bin", std::string(4, '\0')));
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  EXPECT_EQ(filter.Load(), 0);
  EXPECT_FALSE(filter.IsEnabled(TraceType::Error, TraceCode(kTraceClientHandler, 1)));
}

// The file claims 1000 words but its 12 bytes hold (12 - 4) / 4 = 2, so two are in force. The
// first is an info word for everything and lets the info line through.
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
  // Error results have the form 0x80070000 + errno, which is negative as a signed 32-bit number.
  EXPECT_LT(filter.Load(), 0);
  EXPECT_TRUE(filter.IsWarningEnabled(TraceCode(kTraceAudioMixer)));
}

// Follows one filter through its own writes and one foreign write. Each check that gets past the
// timer starts a new interval of 5000 ms, so the clock steps below are counted from the last such
// check.
TEST(CDebugFilter, OwnRewriteIsNotSeenAsAChangeButAnOutsideEditIs) {
  test::CTempFolder temp;
  CManualClock clock;
  SetProcessClock(&clock);
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  const std::uint32_t w = Word(3, 7, 1023, 63, 1023);
  // The rewrite also records the new file's stamp, which is why the check that follows finds
  // nothing new.
  filter.SetFilters(1, &w, true);
  EXPECT_FALSE(filter.CheckFileChanged());  // first check records the time
  clock.AdvanceMs(5000);
  // Written again just as the interval has run out, so the next check does look at the file and
  // has to recognise the stamp as its own.
  filter.SetFilters(1, &w, true);
  EXPECT_FALSE(filter.CheckFileChanged());
  // An outside edit with a distinct modification time.
  std::string bytes(4, '\0');
  // Goes past the filter, so its remembered stamp no longer fits. The four zero bytes mean count
  // 0, which makes the reload visible as an empty list.
  ASSERT_TRUE(WriteFileAtomic(temp / "DebugFilter.bin", bytes));
  clock.AdvanceMs(4999);
  EXPECT_FALSE(filter.CheckFileChanged());  // not yet re-checked
  clock.AdvanceMs(1);
  // Exactly 5000 ms after the last real check the interval counts as expired.
  EXPECT_TRUE(filter.CheckFileChanged());
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  EXPECT_EQ(filter.GetFilters(words), 0);
  // The clock is a local object; the process must not keep a pointer to it after the test ends.
  SetProcessClock(nullptr);
}

// The count is given apart from the words so that a test can make the two disagree.
std::string FilterFile(std::int32_t count, const std::vector<std::uint32_t>& words) {
  std::string bytes(4 + 4 * words.size(), '\0');
  std::memcpy(bytes.data(), &count, 4);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!words.empty()) std::memcpy(bytes.data() + 4, words.data(), 4 * words.size());
  return bytes;
}

// The rows share a code with target 0, category 7, subcategory 63 and identifier 5, except where a
// row needs a line without an identifier. Each row varies one thing and leaves the other fields at
// "any", so a failure points to a single rule.
TEST(CDebugFilter, MatchRuleTable) {
  constexpr std::uint32_t kCode = TraceCode(kTraceClientHandler, 5);
  struct Row {
    const char* name;
    std::vector<std::uint32_t> words;
    TraceType type;
    std::uint32_t code;
    bool passes;
  };
  const Row rows[] = {
      // Each severity word against each line type: a word passes its own type and the graver ones.
      {"error word, error line", {Word(0, 7, 1023, 63, 1023)}, TraceType::Error, kCode, true},
      {"error word, warning line", {Word(0, 7, 1023, 63, 1023)}, TraceType::Warning, kCode, false},
      {"warning word, warning line", {Word(1, 7, 1023, 63, 1023)}, TraceType::Warning, kCode, true},
      {"warning word, info line", {Word(1, 7, 1023, 63, 1023)}, TraceType::Info, kCode, false},
      {"info word, info line", {Word(2, 7, 1023, 63, 1023)}, TraceType::Info, kCode, true},
      {"info word, detail line", {Word(2, 7, 1023, 63, 1023)}, TraceType::Detail, kCode, false},
      {"detail word, detail line", {Word(3, 7, 1023, 63, 1023)}, TraceType::Detail, kCode, true},
      {"detail word, error line", {Word(3, 7, 1023, 63, 1023)}, TraceType::Error, kCode, true},
      // Each field: its own value, another value, and "any".
      {"target 0", {Word(3, 0, 1023, 63, 1023)}, TraceType::Detail, kCode, true},
      {"another target", {Word(3, 1, 1023, 63, 1023)}, TraceType::Detail, kCode, false},
      {"own category", {Word(3, 7, kTraceClientHandler, 63, 1023)}, TraceType::Detail, kCode, true},
      {"another category", {Word(3, 7, kTraceAudioMixer, 63, 1023)}, TraceType::Detail, kCode, false},
      {"subcategory 63 of every line", {Word(3, 7, 1023, 63, 1023)}, TraceType::Detail, kCode, true},
      {"another subcategory", {Word(3, 7, 1023, 1, 1023)}, TraceType::Detail, kCode, false},
      {"own identifier", {Word(3, 7, 1023, 63, 5)}, TraceType::Detail, kCode, true},
      {"another identifier", {Word(3, 7, 1023, 63, 6)}, TraceType::Detail, kCode, false},
      {"identifier 0 matches a line without one", {Word(3, 7, 1023, 63, 0)}, TraceType::Detail,
       TraceCode(kTraceAudioMixer), true},
      // Several words: any one that passes is enough, in whatever place.
      {"second word passes", {Word(0, 7, kTraceAudioMixer, 63, 1023), Word(3, 7, 1023, 63, 5)}, TraceType::Info, kCode,
       true},
      {"no word passes", {Word(0, 7, 1023, 63, 1023), Word(3, 7, 1023, 63, 6)}, TraceType::Warning, kCode, false},
      {"no words", {}, TraceType::Error, kCode, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new filter for each row, so no words carry over. The row without words also shows that an
    // empty list replaces the default word.
    CDebugFilter filter;
    filter.SetFilters(static_cast<int>(row.words.size()), row.words.data(), false);
    EXPECT_EQ(filter.IsEnabled(row.type, row.code), row.passes);
  }
}

// Compares the file byte for byte with the count followed by the words in their given order.
TEST(CDebugFilter, NewFilterIsRewrittenAsCountAndWords) {
  test::CTempFolder temp;
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  const std::vector<std::uint32_t> words = {Word(3, 7, 1023, 63, 1023), Word(0, 0, kTraceAudioMixer, 63, 7)};
  filter.SetFilters(2, words.data(), true);
  // A failed read becomes an empty string, so it shows up as a mismatch.
  EXPECT_EQ(ReadWholeFile(temp / "DebugFilter.bin").value_or(""), FilterFile(2, words));
  // More words than fit: the file must carry the clamped count 256 and as many words, not the 300
  // passed in.
  std::vector<std::uint32_t> many(300, Word(1, 7, 1023, 63, 1023));
  filter.SetFilters(300, many.data(), true);
  many.resize(CDebugFilter::kMaxWords);
  EXPECT_EQ(ReadWholeFile(temp / "DebugFilter.bin").value_or(""), FilterFile(CDebugFilter::kMaxWords, many));
}

// Load returns 0 for each of these files, so the difference lies in the words in force and in the
// trace. Fewer than 4 bytes leave the filter alone, whereas a negative count empties it. A count
// that exceeds the words present, or a partial word at the end, is accepted without a trace line.
TEST(CDebugFilter, DamagedFilesAreTracedAndReadAsFarAsTheyCanBe) {
  const std::uint32_t detail = Word(3, 7, 1023, 63, 1023);
  std::vector<std::uint32_t> words300(300, detail);
  struct Row {
    const char* name;
    std::string bytes;
    int count;          // words in force afterwards; -1: the filter is unchanged (the default word)
    const char* trace;  // part of the trace line, nullptr for none
  };
  const Row rows[] = {
      {"one byte", std::string(1, '\x01'), -1, "holds 1 bytes"},
      {"three bytes", std::string(3, '\x01'), -1, "holds 3 bytes"},
      {"negative count", FilterFile(-2, {detail}), 0, "has the count -2"},
      {"count above 256", FilterFile(300, words300), CDebugFilter::kMaxWords, "has the count 300"},
      {"a whole word short", FilterFile(2, {detail}), 1, nullptr},
      {"a trailing half word", FilterFile(1, {detail}) + "\x01\x02", 1, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::CTempFolder temp;
    ASSERT_TRUE(WriteFileAtomic(temp / "DebugFilter.bin", row.bytes));
    CDebugFilter filter;
    filter.SetFilePath(temp.Path(), "DebugFilter.bin");
    // Created after the file and filter are set up, just before the call whose lines are counted.
    test::CTraceCapture trace;
    EXPECT_EQ(filter.Load(), 0);
    std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
    const int count = filter.GetFilters(words);
    // Both are checked, because a count of 1 alone could also come from a word read from the file.
    if (row.count < 0) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(words[0], CDebugFilter::kDefaultWord);
    } else {
      EXPECT_EQ(count, row.count);
    }
    if (row.trace) {
      EXPECT_EQ(trace.Count(row.trace), 1) << trace.All();
    } else {
      // These words stand in each warning that Load can trace, so zero hits means that none was
      // written.
      EXPECT_EQ(trace.Count("Debug Filter File"), 0) << trace.All();
    }
  }
}

// The count is 1, so the zeros after the first word must not become filter words, and the size of
// the file must not show in memory use.
TEST(CDebugFilter, AHugeFileIsReadOnlyAsFarAsItCanBeUsed) {
  test::CTempFolder temp;
  const std::string path = temp / "DebugFilter.bin";
  const std::uint32_t detail = Word(3, 7, 1023, 63, 1023);
  ASSERT_TRUE(WriteFileAtomic(path, FilterFile(1, {detail})));
  // 512 MB without taking disk space: the hole reads as zeros.
  std::filesystem::resize_file(path, std::uintmax_t{512} << 20);
  // ru_maxrss is a peak that never falls, so the starting value has to be taken before Load.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  CDebugFilter filter;
  filter.SetFilePath(temp.Path(), "DebugFilter.bin");
  ASSERT_EQ(filter.Load(), 0);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::array<std::uint32_t, CDebugFilter::kMaxWords> words{};
  ASSERT_EQ(filter.GetFilters(words), 1);
  EXPECT_EQ(words[0], detail);
  // On Linux the figure is in kilobytes, so the limit is 32 MB: ample for the 10,000-byte buffer,
  // but far less than reading all 512 MB would need.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "peak memory grew by kilobytes";
}

// Goes through the process's trace functions, so the prefix and filter used here are the global
// ones.
TEST(Trace, LinesAreCutTo999CharactersAndCarryThePrefix) {
  std::vector<std::string> lines;
  {
    test::CTraceCapture trace;
    SetDebugLogPrefix("[P] ");
    // The prefix counts towards the limit: 4 characters of "[P] " leave room for 995 of the 2000
    // x.
    TracePrint("%s", std::string(2000, 'x').c_str());
    // An info line is refused by the default word, so just one line is expected below. This needs
    // the process's filter to be in its initial state.
    TraceInfo(TraceCode(kTraceAudioMixer), "suppressed by the default filter");
    // Cleared because the prefix is global and would otherwise appear in the lines of later tests.
    SetDebugLogPrefix("");
    lines = trace.Lines();
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 999u);
  EXPECT_EQ(lines[0].substr(0, 5), "[P] x");
}

}  // namespace
}  // namespace orun
