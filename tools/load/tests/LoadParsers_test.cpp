// What the load harness reads: its command lines (and a run's bounds) and /proc/PID/stat lines,
// each accepted or refused with a reason, also under random input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>

#include "tools/load/LoadBounds.h"
#include "tools/load/LoadOptions.h"
#include "tools/load/ProcStat.h"

namespace orun {
namespace {

// The config and run options are each parsed more than once into the same object. Parsing run
// options must therefore start again from the defaults: a rate of 200 status reports set by one
// command line has to be back at 1 after a later line that leaves it out.
TEST(LoadOptions, ReadsBothCommandLines) {
  LoadConfigOptions config;
  std::string error;
  ASSERT_TRUE(ParseLoadConfigOptions({"--stations", "1000", "--port", "4000", "--audio-port", "4001", "--codec", "4",
                                      "--rate", "8000", "--mix-rate", "48000", "--group", "5"},
                                     config, error))
      << error;
  EXPECT_EQ(config.stations, 1000);
  EXPECT_EQ(config.codec, 4);
  EXPECT_EQ(config.rateHz, 8000);
  EXPECT_EQ(config.group, 5);
  EXPECT_EQ(config.mixRateHz, 48000);
  // No stations at all is accepted here because SIP devices and trunks make up the load, 800 + 200
  // = 1000 in total, and a SIP port is given. The refusal test holds the counterparts: zero
  // stations with no SIP load, SIP devices without a SIP port, and 500 stations with 501 trunks.
  ASSERT_TRUE(ParseLoadConfigOptions({"--stations", "0", "--port", "4000", "--audio-port", "4001", "--sip-port", "5070",
                                      "--sip-devices", "800", "--sip-trunks", "200", "--web-port", "8080", "--rtp-port-base", "12000"},
                                     config, error))
      << error;
  EXPECT_EQ(config.sipPort, 5070);
  EXPECT_EQ(config.sipDevices, 800);
  EXPECT_EQ(config.sipTrunks, 200);
  EXPECT_EQ(config.webPort, 8080);
  EXPECT_EQ(config.rtpPortBase, 12000);

  LoadRunOptions run;
  ASSERT_TRUE(ParseLoadRunOptions({"--port", "4000", "--stations", "50", "--seconds", "10", "--mode", "control",
                                   "--crossbar-pid", "1234", "--connecting", "20", "--host", "127.0.0.1", "--threads", "3", "--clock-ppm", "0",
                                   "--status-per-second", "200"},
                                  run, error))
      << error;
  EXPECT_EQ(run.stations, 50);
  EXPECT_EQ(run.mode, LoadMode::Control);
  EXPECT_EQ(run.crossbarPid, 1234);
  EXPECT_EQ(run.connecting, 20);
  // Neither --group nor --first was on the command line, so the 10 here and the 0 below are
  // defaults.
  EXPECT_EQ(run.group, 10);
  EXPECT_EQ(run.threads, 3);
  EXPECT_EQ(run.clockPpm, 0);
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.statusPerSecond, 200);
  ASSERT_TRUE(ParseLoadRunOptions({"--port", "4000", "--stations", "200", "--first", "200"}, run, error)) << error;
  EXPECT_EQ(run.first, 200);
  // The end is exclusive: 200 stations starting at 200 are numbers 200 to 399.
  EXPECT_EQ(run.End(), 400);
  ASSERT_TRUE(ParseLoadRunOptions({"--port", "4000", "--stations", "200", "--listeners", "10", "--first", "40"}, run, error)) << error;
  EXPECT_EQ(run.listeners, 10);
  // The default group of 10 and its 10 listeners add up to a block of 20, so a first station of 40
  // falls exactly on the start of the third block.
  EXPECT_EQ(run.Block(), 20);
  ASSERT_TRUE(ParseLoadConfigOptions({"--stations", "200", "--port", "4000", "--audio-port", "4001", "--listeners", "10"}, config, error))
      << error;
  EXPECT_EQ(config.listeners, 10);
  ASSERT_TRUE(ParseLoadRunOptions({"--port", "4000", "--stations", "5"}, run, error)) << error;
  EXPECT_EQ(run.statusPerSecond, 1);  // as a panel reports
  // A negative loss limit stands for no limit, while the p99 limit uses 0 for that. The command
  // line refuses both -1 and 0 respectively, so a limit that was given cannot be mistaken for one
  // left out.
  EXPECT_LT(run.maxLostPercent, 0) << "no bound";
  EXPECT_EQ(run.maxP99Ms, 0);
  EXPECT_EQ(run.busyPercent, 0);
  ASSERT_TRUE(ParseLoadRunOptions({"--port", "4000", "--stations", "5", "--max-lost-percent", "0.5", "--max-p99-ms", "150",
                                   "--busy-percent", "100"},
                                  run, error))
      << error;
  EXPECT_DOUBLE_EQ(run.maxLostPercent, 0.5);
  EXPECT_EQ(run.maxP99Ms, 150);
  EXPECT_EQ(run.busyPercent, 100);
}

TEST(LoadOptions, RefusesWhatItCannotUseWithAReason) {
  // Past the rows that lack a required argument, a row adds a fault to an otherwise plain command
  // line: too large a total, an unsupported rate or codec, a switch without its value, or an
  // unknown name.
  const std::vector<std::vector<std::string>> configs = {
      {},
      {"--stations", "10", "--port", "1"},
      {"--stations", "1001", "--port", "1", "--audio-port", "2"},
      {"--stations", "0", "--port", "1", "--audio-port", "2"},
      {"--stations", "0", "--port", "1", "--audio-port", "2", "--sip-devices", "5"},
      {"--stations", "500", "--port", "1", "--audio-port", "2", "--sip-port", "3", "--sip-trunks", "501"},
      {"--stations", "10", "--port", "1", "--audio-port", "2", "--rate", "44100"},
      {"--stations", "10", "--port", "1", "--audio-port", "2", "--codec", "12"},
      {"--stations", "10", "--port", "1", "--audio-port", "2", "--mix-rate", "44100"},
      {"--stations", "10", "--port", "1", "--audio-port", "2", "--group", "11"},
      {"--stations", "10", "--port", "1", "--audio-port", "2", "--group"},
      {"--stations", "10", "--port", "1", "--audio-port", "2", "--what", "1"},
  };
  for (const auto& arguments : configs) {
    LoadConfigOptions options;
    // A fresh error string for each row, so that a reason left by an earlier refusal cannot
    // satisfy the check below.
    std::string error;
    EXPECT_FALSE(ParseLoadConfigOptions(arguments, options, error));
    EXPECT_FALSE(error.empty());
  }
  // Several rows mark an edge. Stations 990 to 1009 run past the limit of 1000 although the first
  // one is within it, and a first station of 5 would start inside a group of 10. The value nan
  // compares false with both ends of a range, so a check that only looks for too small or too
  // large would let it through.
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"--port", "1"},
      {"--port", "1", "--stations", "0"},
      {"--port", "1", "--stations", "5", "--mode", "video"},
      {"--port", "1", "--stations", "5", "--host", "localhost"},
      {"--port", "1", "--stations", "5", "--seconds", "0"},
      {"--port", "1", "--stations", "5", "--seconds", "1x"},
      {"--port", "1", "--stations", "5", "--threads", "0"},
      {"--port", "1", "--stations", "5", "--clock-ppm", "-1"},
      {"--port", "1", "--stations", "10", "--first", "5"},
      {"--port", "1", "--stations", "10", "--listeners", "5", "--first", "10"},
      {"--port", "1", "--stations", "10", "--first", "1000"},
      {"--port", "1", "--stations", "20", "--first", "990"},
      {"--port", "1", "--stations", "5", "--status-per-second", "0"},
      {"--port", "1", "--stations", "5", "--status-per-second", "1001"},
      {"--port", "1", "--stations", "5", "--max-lost-percent", "101"},
      {"--port", "1", "--stations", "5", "--max-lost-percent", "-1"},
      {"--port", "1", "--stations", "5", "--max-lost-percent", "0.5%"},
      {"--port", "1", "--stations", "5", "--max-lost-percent", "nan"},
      {"--port", "1", "--stations", "5", "--max-p99-ms", "0"},
      {"--port", "1", "--stations", "5", "--busy-percent", "101"},
  };
  for (const auto& arguments : runs) {
    LoadRunOptions options;
    std::string error;
    EXPECT_FALSE(ParseLoadRunOptions(arguments, options, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(LoadBounds, ARunPastItsLossOrP99BoundFailsAndOneWithoutBoundsNever) {
  LoadReport report;
  report.expected = 100000;
  report.lost = 200;  // 0.2 %
  // Two different p99 values show which one a mode is judged by: audio runs by the 80 ms latency,
  // control runs by the 400 ms status time.
  report.latencyP99Ms = 80;
  report.statusP99Ms = 400;
  struct Case {
    LoadMode mode;
    double maxLostPercent;
    int maxP99Ms;
    bool held;
  };
  // Limits are inclusive: the third case sits exactly on 0.2 % and 80 ms and must hold, so
  // rounding that lifts 200 of 100000 above 0.2 would fail it. The first control case holds with a
  // 0.1 % limit because loss does not count in that mode, and the second fails since 400 ms
  // exceeds 300.
  const Case cases[] = {
      {LoadMode::Audio, -1, 0, true},       {LoadMode::Audio, 1, 100, true},   {LoadMode::Audio, 0.2, 80, true},
      {LoadMode::Audio, 0.1, 100, false},   {LoadMode::Audio, 1, 79, false},   {LoadMode::Audio, -1, 79, false},
      {LoadMode::Control, 0.1, 500, true},  {LoadMode::Control, -1, 300, false},
  };
  for (const Case& c : cases) {
    LoadRunOptions options;
    options.mode = c.mode;
    options.maxLostPercent = c.maxLostPercent;
    options.maxP99Ms = c.maxP99Ms;
    EXPECT_EQ(WithinLoadBounds(report, options), c.held) << c.maxLostPercent << " % " << c.maxP99Ms << " ms";
  }
}

TEST(ProcStat, ReadsUserAndSystemTicksPastAnyCommandName) {
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  ASSERT_TRUE(ParseProcPidStat("42 (crossbar) S 1 42 42 0 -1 4194560 100 0 0 0 1234 567 0 0 20 0 9 0", user, system));
  EXPECT_EQ(user, 1234u);
  EXPECT_EQ(system, 567u);
  // The command name here is "a) b (c)", with spaces and parentheses of its own, so only the last
  // closing parenthesis ends it. Counting from the state letter R, the user and system ticks are
  // the 11th and 12th numbers.
  ASSERT_TRUE(ParseProcPidStat("7 (a) b (c)) R 1 2 3 4 5 6 7 8 9 10 11 12 13", user, system));
  EXPECT_EQ(user, 11u);
  EXPECT_EQ(system, 12u);
  // Starts negative so that the check for at least 0 proves a value was written.
  double seconds = -1;
  EXPECT_TRUE(ReadProcessCpuSeconds(static_cast<int>(getpid()), seconds));
  EXPECT_GE(seconds, 0.0);
  // Process 0 has no entry under /proc, so the read has to fail.
  EXPECT_FALSE(ReadProcessCpuSeconds(0, seconds));

  // In order: nothing, a name without parentheses, a line that ends before the ticks, a negative
  // count, a count with a letter, parentheses in the wrong order, and a count too large for 64
  // bits.
  const char* bad[] = {"", "42 crossbar S 1", "42 (x) S 1 2 3 4 5 6 7 8 9 10", "42 (x) S 1 2 3 4 5 6 7 8 9 10 -1 5",
                       "42 (x) S 1 2 3 4 5 6 7 8 9 10 x1 5", ") (", "42 (x) S 1 2 3 4 5 6 7 8 9 10 99999999999999999999999 1"};
  for (const char* line : bad) EXPECT_FALSE(ParseProcPidStat(line, user, system)) << line;
}

TEST(ProcStat, RandomLinesAreReadOrRefused) {
  // The seed differs on each run and is printed, so a failing run can be repeated by putting that
  // number here.
  const std::uint32_t seed = std::random_device{}();
  std::printf("ProcStat random seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 random(seed);
  const std::string good = "42 (crossbar) S 1 42 42 0 -1 4194560 100 0 0 0 1234 567 0 0 20 0 9 0";
  for (int round = 0; round < 5000; ++round) {
    // Adding one to the size lets the cut keep the whole line as well as leave it empty.
    std::string line = good.substr(0, random() % (good.size() + 1));
    // Overwrites up to three bytes with any value, zero bytes included. The check for an empty
    // line also keeps the remainder below from dividing by zero.
    for (int n = static_cast<int>(random() % 4); n > 0 && !line.empty(); --n)
      line[random() % line.size()] = static_cast<char>(random() % 256);
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    (void)ParseProcPidStat(line, user, system);  // no crash, no read past the line
  }
}

}  // namespace
}  // namespace orun
