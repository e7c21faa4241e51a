/*
 * Checks the three steps from a request's query to its pipeline: reading the index, choosing the
 * colour and writing the launch line. The launch lines are only searched as text, so no pipeline
 * is started.
 */
#include "tools/rtspsource/SourceStream.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace orun {
namespace {

TEST(SourceStream, ReadsTheSourceIndexOfAQuery) {
  EXPECT_EQ(SourceIndexFromQuery("_client.0_"), 0);
  EXPECT_EQ(SourceIndexFromQuery("_client.7_"), 7);
  EXPECT_EQ(SourceIndexFromQuery("_client.999_"), 999);
  // Leading zeros are accepted as long as there are at most three digits, and the number is still
  // read as decimal.
  EXPECT_EQ(SourceIndexFromQuery("_client.042_"), 42);
}

// Each string misses the form in one place. "_client._" has 9 characters where 10 are the least,
// and "_client.0001_" is refused for its four digits although its value would be in range.
TEST(SourceStream, RefusesMalformedQueries) {
  const char* malformed[] = {"",           "_client._",   "_client.1000_", "_client.-1_", "_client.1",
                             "client.1_",  "_client.1__", "_client.+1_",   "_client. 1_", "_client.1a_",
                             "_CLIENT.1_", "_client.0001_", "_client.1_x", "x_client.1_", "_client.\x01_"};
  for (const char* query : malformed) EXPECT_EQ(SourceIndexFromQuery(query), std::nullopt) << query;
}

TEST(SourceStream, RandomQueriesGiveAnIndexInRangeOrNone) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // The byte 0xFF is negative where char is signed, so the digit check meets values below '0' as
  // well as above '9'.
  const std::string alphabet = "_client.0123456789-+x\xff";
  for (int i = 0; i < 20000; ++i) {
    // Odd rounds start with the prefix, so that the digit loop is reached; even rounds have at
    // most 7 characters and end at the length check.
    std::string query = i % 2 ? "_client." : "";
    const int length = static_cast<int>(random() % 8);
    for (int k = 0; k < length; ++k) query += alphabet[random() % alphabet.size()];
    const std::optional<int> index = SourceIndexFromQuery(query);
    if (index) {
      ASSERT_TRUE(*index >= 0 && *index <= 999) << "SEED=" << seed << " query " << query;
    }
  }
}

TEST(SourceStream, NeighbouringSourcesShowDifferentColours) {
  std::set<std::uint32_t> colours;
  for (int index = 0; index < 6; ++index) colours.insert(SourceColourRgb(index));
  colours.insert(SourceColourRgb(std::nullopt));
  // Six indexes and the colour of no index make seven; a repeated colour would shrink the set.
  EXPECT_EQ(colours.size(), 7u);
  // The alpha byte FF is put before the RGB value: 0x00FF00 becomes 0xFF00FF00.
  EXPECT_NE(SourceLaunchLine(0x00FF00).find("foreground-color=0xFF00FF00"), std::string::npos);
  EXPECT_NE(SourceLaunchLine(0x00FF00).find("rtph264pay name=pay0"), std::string::npos);
  EXPECT_EQ(SourceLaunchLine(0x00FF00).find("pay1"), std::string::npos);
  RtspSourceOptions options;
  options.audio = true;
  options.seconds = 2;
  EXPECT_NE(SourceLaunchLine(0x00FF00, options).find("rtppcmupay name=pay1"), std::string::npos);
  // Two seconds at 15 frames/s are 30 buffers. The space after the number keeps 300 from matching;
  // the audio branch has 2 * 50 = 100.
  EXPECT_NE(SourceLaunchLine(0x00FF00, options).find("num-buffers=30 "), std::string::npos);
}

TEST(SourceStream, BarsAndAacAreACamerasPictureAndSound) {
  RtspSourceOptions options;
  options.bars = true;
  options.audio = options.aac = true;
  const std::string line = SourceLaunchLine(0x00FF00, options);
  for (const char* part : {"pattern=smpte", "width=640,height=480,framerate=25/1", "gop-size=25",
                           "rate=48000,channels=2 ! avenc_aac ! rtpmp4gpay name=pay1"}) {
    // The AAC part spans several elements, so it also shows that no queue stands between the caps
    // and the encoder when no stream is late.
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  }
  // The colour passed in is ignored when bars are shown.
  EXPECT_EQ(line.find("foreground-color"), std::string::npos);
}

TEST(SourceStream, MotionJpegAndASecondVideoStreamAreCamerasOfOtherKinds) {
  RtspSourceOptions options;
  options.mjpeg = true;
  options.secondVideo = true;
  const struct {
    bool audio;
    // The second video takes the next free payloader number, and its payload type is 96 plus that
    // number: 1 and 97 without audio, 2 and 98 with it.
    const char* second;
  } cases[] = {{false, "rtph264pay name=pay1 pt=97"}, {true, "rtph264pay name=pay2 pt=98"}};
  for (const auto& c : cases) {
    options.audio = c.audio;
    const std::string line = SourceLaunchLine(0x00FF00, options);
    EXPECT_NE(line.find("jpegenc ! rtpjpegpay name=pay0"), std::string::npos) << line;
    EXPECT_NE(line.find("width=160,height=120,framerate=10/1"), std::string::npos) << line;
    EXPECT_NE(line.find(c.second), std::string::npos) << line;
  }
}

TEST(SourceStream, ALateStreamIsHeldBackASecond) {
  for (const char* late : {"audio", "video"}) {
    SCOPED_TRACE(late);
    RtspSourceOptions options;
    options.audio = options.aac = true;
    options.late = late;
    const std::string line = SourceLaunchLine(0x00FF00, options);
    // The threshold is in nanoseconds, so this is one second.
    const std::size_t hold = line.find("queue min-threshold-time=1000000000");
    ASSERT_NE(hold, std::string::npos) << line;
    EXPECT_EQ(line.find("queue", hold + 1), std::string::npos) << "one stream only: " << line;
    const std::size_t branch = line.find(std::string(late) == "audio" ? "audiotestsrc" : "videotestsrc");
    const std::size_t payloader = line.find(std::string(late) == "audio" ? "rtpmp4gpay" : "rtph264pay");
    // The queue must lie between the late stream's own source and its payloader; in the other
    // branch it would fall outside these two positions.
    EXPECT_TRUE(hold > branch && hold < payloader) << line;
  }
}

TEST(SourceStream, AMovingPictureIsABallOfTheSourcesColour) {
  RtspSourceOptions options;
  options.moving = true;
  const std::string line = SourceLaunchLine(0x00FF00, options);
  EXPECT_NE(line.find("pattern=ball background-color=0xFF000000 foreground-color=0xFF00FF00"), std::string::npos)
      << line;
  // The ball replaces the solid picture; a second video, off here, would bring the words back.
  EXPECT_EQ(line.find("solid-color"), std::string::npos) << line;
}

}  // namespace
}  // namespace orun
