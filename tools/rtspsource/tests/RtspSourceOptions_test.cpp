/*
 * Checks the command-line parser against accepted lines, refused lines and random ones. The
 * accepted lines pass through one options object in turn, while the other two tests take a fresh
 * object for each line.
 */
#include "tools/rtspsource/RtspSourceOptions.h"

#include <gtest/gtest.h>

#include <random>

namespace orun {
namespace {

using Arguments = std::vector<std::string>;

// The same options object is parsed into again and again, so the checks for false also show that a
// setting from an earlier line does not linger.
TEST(RtspSourceOptions, ReadsPortsAndRequesters) {
  RtspSourceOptions options;
  std::string error;
  ASSERT_TRUE(ParseRtspSourceOptions({"--port", "8554", "--http-port", "8080", "--requester", "3", "--requester", "0"},
                                     options, error))
      << error;
  EXPECT_EQ(options.rtspPort, 8554);
  EXPECT_EQ(options.httpPort, 8080);
  // The order given is kept: 3 stays before 0, with no sorting.
  EXPECT_EQ(options.requesters, (std::vector<int>{3, 0}));
  EXPECT_FALSE(options.audio);
  EXPECT_EQ(options.seconds, 0);
  ASSERT_TRUE(ParseRtspSourceOptions({"--port", "8554", "--audio", "--seconds", "3", "--requester", "1"}, options, error))
      << error;
  EXPECT_TRUE(options.audio);
  EXPECT_FALSE(options.aac);
  EXPECT_FALSE(options.bars);
  EXPECT_EQ(options.seconds, 3);
  EXPECT_FALSE(options.shared);
  ASSERT_TRUE(ParseRtspSourceOptions({"--port", "8554", "--aac", "--bars", "--shared", "--requester", "1"}, options,
                                     error))
      << error;
  // The line names only --aac, so audio being true here comes from --aac implying it.
  EXPECT_TRUE(options.audio && options.aac && options.bars && options.shared);
  ASSERT_TRUE(ParseRtspSourceOptions({"--port", "8554", "--late", "video", "--aac", "--requester", "1"}, options, error))
      << error;
  EXPECT_EQ(options.late, "video");
  EXPECT_FALSE(options.moving);
  ASSERT_TRUE(ParseRtspSourceOptions({"--port", "8554", "--moving", "--requester", "1"}, options, error)) << error;
  // The third line set bars in this same object, so this holds only if each parse starts from the
  // defaults.
  EXPECT_TRUE(options.moving && !options.bars);
  EXPECT_FALSE(options.mjpeg || options.secondVideo);
  ASSERT_TRUE(ParseRtspSourceOptions({"--port", "8554", "--mjpeg", "--second-video", "--requester", "1"}, options, error))
      << error;
  EXPECT_TRUE(options.mjpeg && options.secondVideo);
}

// Many rows break one rule of an otherwise good line: 0 and 65536 lie just outside the port range,
// 1000 just above the last requester, and some options end the line without their value. Each
// refusal must also leave a message.
TEST(RtspSourceOptions, RefusesMalformedCommandLines) {
  const Arguments malformed[] = {
      {},
      {"--port", "8554"},
      {"--requester", "1"},
      {"--port", "0", "--requester", "1"},
      {"--port", "65536", "--requester", "1"},
      {"--port", "85x4", "--requester", "1"},
      {"--port", "", "--requester", "1"},
      {"--port", "8554", "--requester", "1000"},
      {"--port", "8554", "--requester", "-1"},
      {"--port", "8554", "--requester"},
      {"--port", "8554", "--http-port", "8554", "--requester", "1"},
      {"--port", "8554", "--requester", "1", "--colour", "red"},
      {"--port", "8554", "--requester", "1", "--seconds", "0"},
      {"--port", "8554", "--requester", "1", "--seconds"},
      {"--port", "8554", "--requester", "1", "--moving", "--bars"},
      {"--port", "8554", "--requester", "1", "--late", "video"},
      {"--port", "8554", "--requester", "1", "--aac", "--late", "sound"},
      {"--port", "8554", "--requester", "1", "--aac", "--late"},
  };
  for (const Arguments& arguments : malformed) {
    RtspSourceOptions options;
    std::string error;
    EXPECT_FALSE(ParseRtspSourceOptions(arguments, options, error));
    EXPECT_FALSE(error.empty());
  }
}

// Random lines of 0 to 6 words, drawn from option names and from values at or past their limits.
// Whatever the parser accepts must have a port and a requester.
TEST(RtspSourceOptions, RandomCommandLinesNeverGiveAnInvalidSetting) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const Arguments words = {"--port", "--http-port", "--requester", "1", "0", "999", "1000", "65535", "x", ""};
  for (int i = 0; i < 5000; ++i) {
    Arguments arguments;
    for (int k = static_cast<int>(random() % 7); k > 0; --k) arguments.push_back(words[random() % words.size()]);
    RtspSourceOptions options;
    std::string error;
    // A refusal is a fine outcome here; only accepted lines have to keep the promise.
    if (!ParseRtspSourceOptions(arguments, options, error)) continue;
    // The seed changes with each run, so a failure prints it; putting it in place of random_device
    // repeats the run.
    ASSERT_NE(options.rtspPort, 0) << "SEED=" << seed;
    ASSERT_FALSE(options.requesters.empty()) << "SEED=" << seed;
  }
}

}  // namespace
}  // namespace orun
