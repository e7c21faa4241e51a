// The server-version gates of the filters' set-up, at their boundaries.
#include <gtest/gtest.h>

#include "client/FilterConfiguration.h"
#include "common/base/CSoftwareVersion.h"

namespace orun {
namespace {

// The rows sit on both sides of two limits in version 2.1.0: from build 92 the configured codec 10
// is used instead of 1, and from build 103 the configured dim step 5 instead of 2.
TEST(FilterConfiguration, OldServersGetCodecOneAndDimStepTwo) {
  tagAudioSettings audio{};
  audio.codec = 10;
  audio.speakerDimReductionStep = 5;
  const struct {
    std::uint16_t build;
    int codec;
    int dimStep;
  } cases[] = {{91, 1, 2}, {92, 10, 2}, {102, 10, 2}, {103, 10, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build);
    const std::uint32_t server = CSoftwareVersion(2, 1, 0, c.build, SoftwarePlatform::WindowsX86).GetPacked();
    EXPECT_EQ(CodecForServer(server, audio), c.codec);
    EXPECT_EQ(DimStepForServer(server, audio), c.dimStep);
  }
  // A setting of 1 means 100 ms, while 0 and 250 are passed through as they are.
  EXPECT_EQ(VoiceActivityMs(1), 100);
  EXPECT_EQ(VoiceActivityMs(0), 0);
  EXPECT_EQ(VoiceActivityMs(250), 250);
}

}  // namespace
}  // namespace orun
