#include "audio/DeviceSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeAudioDevices.h"

namespace orun {
namespace {

TEST(DeviceSelection, AMissingSoundCardIsFoundWithOneListingPerDirectionAsked) {
  struct Case {
    const char* what;
    std::string microphone;
    std::vector<std::string> speakers;
    const char* missing;
    int lists;
  };
  const Case cases[] = {
      {"all there", "Mic", {"Headset", "Speaker"}, "", 2},
      {"the microphone gone", "Gone Mic", {"Headset", "Speaker"}, "microphone 'Gone Mic' is not connected", 1},
      {"the second speaker gone", "Mic", {"Headset", "Gone"}, "speaker 'Gone' is not connected", 2},
      {"only speakers named", "", {"", "Speaker"}, "", 1},
      {"nothing named", "", {"", ""}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CFakeAudioDevices devices;
    devices.capture = {{"in.mic", std::string("Mic"), true}};
    devices.render = {{"out.headset", std::string("Headset"), true}, {"out.speaker", std::string("Speaker"), true}};
    EXPECT_EQ(MissingSoundCard(devices, c.microphone, c.speakers), c.missing);
    EXPECT_EQ(devices.lists.load(), c.lists);
  }
}

TEST(DeviceSelection, NoSoundCardIsMissingWhileTheListCannotBeHad) {
  test::CFakeAudioDevices devices;
  devices.listError = -6;
  EXPECT_EQ(MissingSoundCard(devices, "Mic", {"Headset"}), "");
}

}  // namespace
}  // namespace orun
