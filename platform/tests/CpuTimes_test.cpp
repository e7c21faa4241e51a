/*
 * Checks the conversion of the aggregate cpu line of /proc/stat into nanoseconds, first with known
 * figures and the live system, then with malformed and random lines.
 */
#include "platform/CpuTimes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace orun {
namespace {

TEST(CpuTimes, ParsesTheAggregateLineOfProcStat) {
  SystemCpuTimes times;
  // user nice system idle iowait irq softirq steal
  ASSERT_TRUE(ParseProcStatCpuLine("cpu  10 2 30 400 5 6 7 8 0 0\n", 100, times));
  // At 100 ticks per second one tick is 10,000,000 ns. User and nice add up: 10 + 2 = 12 ticks, or
  // 120 ms.
  EXPECT_EQ(times.userNs, 12ull * 10000000ull);
  EXPECT_EQ(times.idleNs, 405ull * 10000000ull);
  // Kernel time includes idle and iowait, here 456 ticks in all, so busy time is kernel plus user
  // minus idle.
  EXPECT_EQ(times.kernelNs, (30ull + 6 + 7 + 8 + 405) * 10000000ull);
  ASSERT_TRUE(ParseProcStatCpuLine("cpu 1 2 3 4", 100, times));  // old kernels: four fields
  EXPECT_TRUE(ReadSystemCpuTimes(times));
  EXPECT_GT(times.kernelNs + times.userNs, 0u);
}

TEST(CpuTimes, RejectsLinesThatAreNotTheAggregateCpuLine) {
  SystemCpuTimes times;
  for (const char* line : {"", "cpu", "cpu ", "cpu0 1 2 3 4", "intr 1 2 3 4", "cpu 1 2 3", "cpu 1 2 x 4",
                           "cpu -1 2 3 4", "cpu 99999999999999999999 2 3 4", "cpu 1,2 3 4 5"}) {
    EXPECT_FALSE(ParseProcStatCpuLine(line, 100, times)) << '"' << line << '"';
  }
  // Zero ticks per second gives no tick length, so the line is refused.
  EXPECT_FALSE(ParseProcStatCpuLine("cpu 1 2 3 4", 0, times));
  const unsigned seed = std::random_device{}();
  std::printf("random cpu lines, seed %u\n", seed);
  std::mt19937 random(seed);
  // Only characters found in or near valid lines, so that some random text gets past the first
  // checks.
  const std::string alphabet = "cpu 0123456789-\n\t";
  for (int i = 0; i < 5000; ++i) {
    std::string line(random() % 60, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    (void)ParseProcStatCpuLine(line, 100, times);  // must not crash
  }
}

}  // namespace
}  // namespace orun
