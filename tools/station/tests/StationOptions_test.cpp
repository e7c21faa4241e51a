// The test station's command line: what it accepts, and a clear refusal of
// everything else.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tools/station/StationOptions.h"

namespace orun {
namespace {

// One options object passes through all the parses on purpose: values set by one call must be back
// at their defaults after the next, unless that call's arguments set them again.
TEST(StationOptions, ReadsEveryOptionAndKeepsTheDefaults) {
  StationOptions options;
  std::string error;
  ASSERT_TRUE(ParseStationOptions({"--port", "4000", "--name", "desk3"}, options, error)) << error;
  EXPECT_EQ(options.port, 4000);
  EXPECT_EQ(options.name, "desk3");
  EXPECT_EQ(options.host, "127.0.0.1");
  EXPECT_EQ(options.password, "");
  EXPECT_EQ(options.talkLabel, 0);
  EXPECT_EQ(options.timeoutMs, 10000);

  // The name has exactly 20 characters but 21 bytes in UTF-8, as the first letter takes two. Since
  // 21 plain letters are refused further down, the limit counts characters and not bytes. Port
  // 65535, name and timeout 100 each sit on the edge of what is accepted.
  ASSERT_TRUE(ParseStationOptions({"--host", "10.1.2.3", "--port", "65535", "--name", "Ärger Studio 20 char",
                                   "--password", "pw", "--talk", "10004", "--timeout-ms", "100"},
                                  options, error))
      << error;
  EXPECT_EQ(options.host, "10.1.2.3");
  EXPECT_EQ(options.port, 65535);
  EXPECT_EQ(options.password, "pw");
  EXPECT_EQ(options.talkLabel, 10004);
  EXPECT_EQ(options.timeoutMs, 100);
  EXPECT_FALSE(options.audio);
  EXPECT_FALSE(options.stay);

  // Here --audio itself is absent, and --stay stands between pairs to show that it takes no value
  // of its own.
  ASSERT_TRUE(ParseStationOptions({"--port", "1", "--name", "a", "--stay", "--audio-port", "5000", "--path-tries",
                                   "3", "--wav", "in.wav", "--tone", "1000", "--record", "out.wav"},
                                  options, error))
      << error;
  EXPECT_TRUE(options.stay);
  EXPECT_TRUE(options.audio) << "an audio port means audio";
  EXPECT_EQ(options.audioPort, 5000);
  EXPECT_EQ(options.pathTries, 3);
  EXPECT_EQ(options.wavFile, "in.wav");
  EXPECT_EQ(options.toneHz, 1000);
  EXPECT_EQ(options.recordFile, "out.wav");
  // Repeats the parse without --audio-port: the 5000 of the call before must be gone. --audio
  // comes first, so if it took a value it would swallow --port.
  ASSERT_TRUE(ParseStationOptions({"--audio", "--port", "1", "--name", "a"}, options, error)) << error;
  EXPECT_TRUE(options.audio);
  EXPECT_EQ(options.audioPort, 0) << "the port then comes from Crossbar's system options";
  EXPECT_EQ(options.update, StationUpdateAnswer::Decline);
  EXPECT_EQ(options.version[0], 4);
  EXPECT_EQ(options.clientType, kStationClientType);

  // 15 and 4095 are the largest first and last version parts accepted, as 16.0.0-1 and 4.3.3-4096
  // are refused below. The parts land in the array in written order, so 15.0.2-4095 puts 2 at
  // index 2 and 4095 at index 3.
  ASSERT_TRUE(ParseStationOptions({"--port", "1", "--name", "a", "--update", "cancel", "--version", "15.0.2-4095",
                                   "--client-type", "50"},
                                  options, error))
      << error;
  EXPECT_EQ(options.clientType, 50);
  EXPECT_EQ(options.update, StationUpdateAnswer::Cancel);
  EXPECT_EQ(options.version[0], 15);
  EXPECT_EQ(options.version[2], 2);
  EXPECT_EQ(options.version[3], 4095);

  // The secondary host and port are given together, and so are the two devices, because half of
  // either pair is refused. Neither --audio nor --audio-port is given, yet audio must end up true.
  ASSERT_TRUE(ParseStationOptions({"--port", "1", "--name", "a", "--profile", "Desk A", "--secondary-host", "10.0.0.2",
                                   "--secondary-port", "1001", "--local", "10.0.0.9", "--input-device", "Mic",
                                   "--output-device", "Phones", "--reconnect"},
                                  options, error))
      << error;
  EXPECT_EQ(options.profile, "Desk A");
  EXPECT_EQ(options.secondaryHost, "10.0.0.2");
  EXPECT_EQ(options.secondaryPort, 1001);
  EXPECT_EQ(options.localAddress, "10.0.0.9");
  EXPECT_EQ(options.inputDevice, "Mic");
  EXPECT_EQ(options.outputDevice, "Phones");
  EXPECT_TRUE(options.audio);  // the panel's own audio engine
  EXPECT_TRUE(options.reconnect);
}

// Each row is wrong in one respect and must be refused for that reason, not merely refused. When a
// row is added, keep its other options valid, or a different check may answer first.
TEST(StationOptions, RefusesWhatItCannotUseWithAReason) {
  struct Row {
    std::vector<std::string> arguments;
    // Part of the expected message, searched for anywhere in the error, so the wording around it
    // can change without touching the table.
    const char* reason;
  };
  // Besides values one step outside a range (65536, 9999, 30000, 99, 101, 256), the rows fix the
  // order of the checks. A lone "extra" is reported as missing its value, while "--verbose 1" is
  // unknown, so a missing value is noticed before the name is looked up. Likewise "--port" alone
  // misses its value and is not reported as absent. Numbers must be digits throughout: " 12",
  // "12x" and the empty text are refused. A valid --secondary-host on its own passes its own check
  // and fails only the rule that pairs it with the port.
  const Row rows[] = {
      {{}, "--port is required"},
      {{"--name", "a"}, "--port is required"},
      {{"--port", "1"}, "--name is required"},
      {{"--port"}, "missing value after --port"},
      {{"--port", "0", "--name", "a"}, "--port needs"},
      {{"--port", "65536", "--name", "a"}, "--port needs"},
      {{"--port", "-1", "--name", "a"}, "--port needs"},
      {{"--port", "12x", "--name", "a"}, "--port needs"},
      {{"--port", " 12", "--name", "a"}, "--port needs"},
      {{"--port", "", "--name", "a"}, "--port needs"},
      {{"--port", "99999999999999999999999", "--name", "a"}, "--port needs"},
      {{"--port", "1", "--name", ""}, "--name needs"},
      {{"--port", "1", "--name", std::string(21, 'n')}, "--name needs"},
      {{"--port", "1", "--name", "a", "--password", std::string(21, 'p')}, "--password takes"},
      {{"--port", "1", "--name", "a", "--host", "localhost"}, "--host needs"},
      {{"--port", "1", "--name", "a", "--host", "1.2.3.256"}, "--host needs"},
      {{"--port", "1", "--name", "a", "--talk", "9999"}, "--talk needs"},
      {{"--port", "1", "--name", "a", "--talk", "30000"}, "--talk needs"},
      {{"--port", "1", "--name", "a", "--timeout-ms", "99"}, "--timeout-ms needs"},
      {{"--port", "1", "--name", "a", "--verbose", "1"}, "unknown option --verbose"},
      {{"--port", "1", "--name", "a", "extra"}, "missing value after extra"},
      {{"--port", "1", "--name", "a", "--audio-port", "0"}, "--audio-port needs"},
      {{"--port", "1", "--name", "a", "--path-tries", "0"}, "--path-tries needs"},
      {{"--port", "1", "--name", "a", "--path-tries", "101"}, "--path-tries needs"},
      {{"--port", "1", "--name", "a", "--tone", "0"}, "--tone needs"},
      {{"--port", "1", "--name", "a", "--wav", ""}, "--wav needs"},
      {{"--port", "1", "--name", "a", "--record"}, "missing value after --record"},
      {{"--port", "1", "--name", "a", "--update", "yes"}, "--update needs"},
      {{"--port", "1", "--name", "a", "--version", "4.3.3"}, "--version needs"},
      {{"--port", "1", "--name", "a", "--version", "16.0.0-1"}, "--version needs"},
      {{"--port", "1", "--name", "a", "--version", "4.3.3-4096"}, "--version needs"},
      {{"--port", "1", "--name", "a", "--version", "4..3-1"}, "--version needs"},
      {{"--port", "1", "--name", "a", "--client-type", "0"}, "--client-type needs"},
      {{"--port", "1", "--name", "a", "--profile", ""}, "--profile needs"},
      {{"--port", "1", "--name", "a", "--profile", std::string(51, 'p')}, "--profile needs"},
      {{"--port", "1", "--name", "a", "--secondary-host", "host"}, "--secondary-host needs"},
      {{"--port", "1", "--name", "a", "--secondary-host", "10.0.0.2"}, "--secondary-host and --secondary-port go"},
      {{"--port", "1", "--name", "a", "--secondary-port", "0"}, "--secondary-port needs"},
      {{"--port", "1", "--name", "a", "--local", "::1"}, "--local needs"},
      {{"--port", "1", "--name", "a", "--input-device", ""}, "--input-device needs"},
      {{"--port", "1", "--name", "a", "--output-device", "Phones"}, "--input-device and --output-device go"},
      {{"--port", "1", "--name", "a", "--client-type", "256"}, "--client-type needs"},
  };
  for (const Row& row : rows) {
    // Fresh for each row, so neither an option nor a message carries over from the row before.
    StationOptions options;
    std::string error;
    EXPECT_FALSE(ParseStationOptions(row.arguments, options, error)) << row.reason;
    // Prints the message that came back, since a wrong reason is harder to trace than a missing
    // refusal.
    EXPECT_NE(error.find(row.reason), std::string::npos) << "got: " << error;
  }
}

// Checks only what must hold for any command line: an accepted one has the two required options, a
// refused one has a reason.
TEST(StationOptions, RandomCommandLinesAreAcceptedOrRefusedWithAReason) {
  const std::uint32_t seed = std::random_device{}();
  std::printf("StationOptions random seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 random(seed);
  // Valid values are mixed with option names so that some pairs can be read and the parser gets
  // past its first check. The bytes FF and FE never occur in UTF-8, so that entry tries text that
  // cannot be decoded.
  const std::vector<std::string> words = {"--port", "--host",  "--name",  "--password", "--talk",   "--timeout-ms",
                                          "--audio", "--stay", "--tone", "--wav",      "--record", "--audio-port",
                                          "1",      "65535",   "10004",   "127.0.0.1",  "",         "\xff\xfe",
                                          "-",      "--",      "--update", "--version", "accept", "4.3.3-1"};
  for (int round = 0; round < 2000; ++round) {
    // Zero to eight arguments; the empty list must be refused with a reason too.
    std::vector<std::string> arguments(random() % 9);
    for (auto& argument : arguments) {
      argument = words[random() % words.size()];
      // One argument in four gets an extra byte, which turns a known option into an unknown one or
      // spoils a number at its last character.
      if (random() % 4 == 0) argument.push_back(static_cast<char>(random() % 256));
    }
    StationOptions options;
    std::string error;
    if (ParseStationOptions(arguments, options, error)) {
      // Port 0 and an empty name are refused when given, so finding either after success would
      // mean that a required option was never set.
      EXPECT_NE(options.port, 0);
      EXPECT_FALSE(options.name.empty());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace orun
