// A processor figure stands only for the stretch its two reads cover: reads
// on time give the cores over the stretch read; a late, slow or failed read
// (a measuring thread kept from its core) refuses the figure with a reason.
#include "tools/load/CpuStretch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace orun {
namespace {

constexpr std::uint64_t kNsPerMs = 1000000;
constexpr std::uint64_t kFrom = 1000 * kNsPerMs;
constexpr std::uint64_t kUntil = kFrom + 10000 * kNsPerMs;  // a 10 s stretch: 200 ms of slack

StampedCpuRead Read(double seconds, std::uint64_t atNs, std::uint64_t tookNs = kNsPerMs / 10) {
  return StampedCpuRead{true, seconds, atNs, atNs + tookNs};
}

TEST(CpuStretch, ReadsOnTimeGiveTheCoresOverTheStretchRead) {
  const CpuOverStretch figure = CoresOverStretch(Read(3.0, kFrom + 5 * kNsPerMs), Read(8.0, kUntil + 105 * kNsPerMs), kFrom, kUntil);
  EXPECT_TRUE(figure.why.empty()) << figure.why;
  EXPECT_NEAR(figure.seconds, 10.1, 1e-6) << "from one read's moment to the other's";
  EXPECT_NEAR(figure.cores, 5.0 / 10.1, 1e-6);
  EXPECT_NEAR(figure.fromSeconds, 1.00505, 1e-6);
  EXPECT_NEAR(figure.untilSeconds - figure.fromSeconds, figure.seconds, 1e-9);
}

TEST(CpuStretch, AFigureWhoseReadsDoNotStandForTheStretchIsRefusedWithAReason) {
  struct Case {
    const char* what;
    StampedCpuRead first;
    StampedCpuRead last;
    const char* reason;
  };
  const std::vector<Case> cases = {
      // Both reads kept until after the stretch: once printed as 0.000 cores.
      {"both after the stretch", Read(3.0, kUntil + 900 * kNsPerMs), Read(3.0, kUntil + 901 * kNsPerMs), "start came 10900 ms after"},
      {"the first late", Read(3.0, kFrom + 300 * kNsPerMs), Read(8.0, kUntil), "start came 300 ms after it (at most 200 ms)"},
      {"the last late", Read(3.0, kFrom), Read(8.0, kUntil + 250 * kNsPerMs), "end came 250 ms after"},
      {"the last early", Read(3.0, kFrom), Read(8.0, kUntil - 300 * kNsPerMs), "end came 300 ms before"},
      {"a read that took long", Read(3.0, kFrom, 400 * kNsPerMs), Read(8.0, kUntil), "start took 400 ms"},
      {"a read that failed", StampedCpuRead{}, Read(8.0, kUntil), "could not be read at the stretch's start"},
  };
  for (const Case& c : cases) {
    const CpuOverStretch figure = CoresOverStretch(c.first, c.last, kFrom, kUntil);
    EXPECT_LT(figure.cores, 0) << c.what;
    EXPECT_NE(figure.why.find(c.reason), std::string::npos) << c.what << ": " << figure.why;
  }
  // A short stretch still allows a busy host's wake-up.
  EXPECT_EQ(CpuReadSlackNs(1000 * kNsPerMs), 50 * kNsPerMs);
  EXPECT_TRUE(CoresOverStretch(Read(0, kFrom + 40 * kNsPerMs), Read(0.5, kFrom + 1040 * kNsPerMs), kFrom, kFrom + 1000 * kNsPerMs).why.empty());
}

TEST(CpuStretch, ReadsThisProcessBetweenTwoStamps) {
  const StampedCpuRead read = ReadStampedCpu(static_cast<int>(getpid()));
  EXPECT_TRUE(read.ok);
  EXPECT_LE(read.beforeNs, read.afterNs);
  EXPECT_GE(read.seconds, 0.0);
  EXPECT_FALSE(ReadStampedCpu(0).ok);
}

}  // namespace
}  // namespace orun
