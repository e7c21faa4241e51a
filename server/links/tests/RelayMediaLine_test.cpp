#include <gtest/gtest.h>

#include "server/links/RelayMediaLine.h"

namespace orun {
namespace {

TEST(RelayMediaLine, EachKnownCodecHasItsPayloaderAndOthersNone) {
  const struct {
    const char* codec;
    const char* payloader;
  } cases[] = {{"H264", "rtph264pay"},     {"MP4V-ES", "rtpmp4vpay"}, {"MPEG4-GENERIC", "rtpmp4gpay"},
               {"AMR", "rtpamrpay"},       {"AMR_WB", "rtpamrpay"},   {"PCMU", "rtppcmupay"},
               {"PCMA", "rtppcmapay"}};
  for (const auto& c : cases) {
    const auto line = RelayMediaLineFor(c.codec, "", 1);
    ASSERT_TRUE(line) << c.codec;
    EXPECT_NE(line->payloader.find(c.payloader), std::string::npos) << c.codec;
    EXPECT_NE(line->payloader.find("name=pay1"), std::string::npos) << c.codec;
  }
  for (const char* other : {"", "h264", "JPEG", "AMR-WB", "MP4A-LATM"}) EXPECT_FALSE(RelayMediaLineFor(other, "", 0));
}

TEST(RelayMediaLine, OnlyABase64SpropReachesThePipeline) {
  EXPECT_NE(RelayMediaLineFor("H264", "Z0IAHpWo,aM4xsg==", 0)->payloader.find("sprop-parameter-sets=\"Z0IAHpWo,aM4xsg==\""),
            std::string::npos);
  for (const char* hostile : {"a\" ! filesink location=/tmp/x", "a b", "a!b", "a\nb"}) {
    EXPECT_EQ(RelayMediaLineFor("H264", hostile, 0)->payloader.find("sprop"), std::string::npos) << hostile;
  }
}

}  // namespace
}  // namespace orun
