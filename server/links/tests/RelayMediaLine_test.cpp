/*
 * Checks how a stream's format becomes the caps and payloader text of a relay pipeline. Codec,
 * config and sprop come from the source and end up in text that is parsed, so the tests cover both
 * the accepted forms and the values that must be kept out.
 */
#include <gtest/gtest.h>

#include "server/links/RelayMediaLine.h"

namespace orun {
namespace {

// Builds an AAC format field by field, so each case below can spoil a single value.
StreamFormat Aac(int rate, int channels, const char* config) {
  StreamFormat format{"MPEG4-GENERIC"};
  format.clockRate = rate;
  format.channels = channels;
  format.config = config;
  return format;
}

TEST(RelayMediaLine, EachKnownCodecHasItsPayloaderAndOthersNone) {
  const struct {
    StreamFormat format;
    const char* payloader;
  } cases[] = {{{"H264"}, "rtph264pay"},  {{"MP4V-ES"}, "rtpmp4vpay"},
               {Aac(48000, 2, "1190"), "rtpmp4gpay"}, {{"AMR"}, "rtpamrpay"},
               {{"AMR_WB"}, "rtpamrpay"}, {{"PCMU"}, "rtppcmupay"}, {{"PCMA"}, "rtppcmapay"}};
  for (const auto& c : cases) {
    // Index 1 must come back as "name=pay1" in the payloader.
    const auto line = RelayMediaLineFor(c.format, 1);
    ASSERT_TRUE(line) << c.format.codecName;
    EXPECT_NE(line->payloader.find(c.payloader), std::string::npos) << c.format.codecName;
    EXPECT_NE(line->payloader.find("name=pay1"), std::string::npos) << c.format.codecName;
  }
  // Names match exactly, including case and punctuation: "h264" and "AMR-WB" get no line, though
  // "H264" and "AMR_WB" do.
  for (const char* other : {"", "h264", "JPEG", "AMR-WB", "MP4A-LATM"}) EXPECT_FALSE(RelayMediaLineFor({other}, 0));
}

TEST(RelayMediaLine, H264GoesAsWholeAccessUnitsSoEachOnesLastPacketIsMarked) {
  EXPECT_NE(RelayMediaLineFor({"H264"}, 0)->caps.find("alignment=au"), std::string::npos);
}

TEST(RelayMediaLine, OnlyABase64SpropReachesThePipeline) {
  EXPECT_NE(RelayMediaLineFor({"H264", "Z0IAHpWo,aM4xsg=="}, 0)->payloader.find("sprop-parameter-sets=\"Z0IAHpWo,aM4xsg==\""),
            std::string::npos);
  for (const char* hostile : {"a\" ! filesink location=/tmp/x", "a b", "a!b", "a\nb"}) {
    // A bad sprop does not refuse the stream: the line is still made, only without the parameter
    // sets.
    EXPECT_EQ(RelayMediaLineFor({"H264", hostile}, 0)->payloader.find("sprop"), std::string::npos) << hostile;
  }
}

TEST(RelayMediaLine, AacIsDescribedAsTheSourceGaveItOrNotAtAll) {
  EXPECT_EQ(RelayMediaLineFor(Aac(48000, 2, "1190"), 0)->caps,
            "audio/mpeg,mpegversion=4,stream-format=raw,rate=48000,channels=2,codec_data=(buffer)1190");
  EXPECT_NE(RelayMediaLineFor(Aac(16000, 0, "1408"), 0)->caps.find("rate=16000,channels=1,"), std::string::npos)
      << "no channel count is one channel";
  // In order: no rate, no config, an odd number of hex digits, a space in the config, a quote
  // followed by pipeline text, nine channels, a rate of 192000 and a negative rate. Unlike a bad
  // sprop, each of these refuses the whole line.
  const StreamFormat refused[] = {Aac(0, 2, "1190"),      Aac(48000, 2, ""),     Aac(48000, 2, "119"),
                                  Aac(48000, 2, "11 90"), Aac(48000, 2, "1190\" ! filesink"),
                                  Aac(48000, 9, "1190"),  Aac(192000, 2, "1190"), Aac(-1, 2, "1190")};
  for (const StreamFormat& format : refused) {
    EXPECT_FALSE(RelayMediaLineFor(format, 0)) << format.clockRate << " " << format.channels << " " << format.config;
  }
}

}  // namespace
}  // namespace orun
