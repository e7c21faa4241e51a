/*
 * Checks the texts that report chosen sound cards which are absent, or that none has been chosen.
 * Each test gives a CFakeAudioDevices its capture and render lists or a listing error, then
 * compares the returned string, where empty means there is nothing to report. The fake counts its
 * listings, so the first test fixes the cost of the answer as well as its wording.
 */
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
    // Expected listings: one for a named microphone and one for the speakers together, however
    // many are named. Empty names ask for nothing, so {"", "Speaker"} without a microphone costs
    // 1.
    int lists;
  };
  // Two absent cards are joined by "and", three by a comma and then "and". A card named for both
  // outputs is reported once.
  const Case cases[] = {
      {"all there", "Mic", {"Headset", "Speaker"}, "", 2},
      {"the microphone gone", "Gone Mic", {"Headset", "Speaker"}, "microphone 'Gone Mic' is not connected", 2},
      {"the second speaker gone", "Mic", {"Headset", "Gone"}, "speaker 'Gone' is not connected", 2},
      {"the headset pulled out", "Gone Mic", {"Gone Out", "Speaker"},
       "microphone 'Gone Mic' and speaker 'Gone Out' are not connected", 2},
      {"one card for both outputs gone", "Gone Mic", {"Gone Out", "Gone Out"},
       "microphone 'Gone Mic' and speaker 'Gone Out' are not connected", 2},
      {"all three gone", "Gone Mic", {"Gone Out", "Gone Too"},
       "microphone 'Gone Mic', speaker 'Gone Out' and speaker 'Gone Too' are not connected", 2},
      {"only speakers named", "", {"", "Speaker"}, "", 1},
      {"nothing named", "", {"", ""}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CFakeAudioDevices devices;
    // The choice "Mic" is matched with the description, not with the device name "in.mic".
    devices.capture = {{"in.mic", std::string("Mic"), true}};
    devices.render = {{"out.headset", std::string("Headset"), true}, {"out.speaker", std::string("Speaker"), true}};
    EXPECT_EQ(MissingSoundCard(devices, c.microphone, c.speakers), c.missing);
    EXPECT_EQ(devices.lists.load(), c.lists);
  }
}

TEST(DeviceSelection, NothingChosenIsSaidOnlyWhileTheServerHasACard) {
  struct Case {
    const char* what;
    std::string microphone;
    std::vector<std::string> speakers;
    bool cards;
    bool said;
  };
  const Case cases[] = {
      {"nothing chosen, cards there", "", {"", ""}, true, true},
      {"nothing chosen, no card", "", {"", ""}, false, false},
      {"a microphone chosen", "Mic", {"", ""}, true, false},
      {"a speaker chosen", "", {"", "Speaker"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CFakeAudioDevices devices;
    // One output is enough to count as a card; the capture list stays empty in every case.
    if (c.cards) devices.render = {{"out.headset", std::string("Headset"), true}};
    const std::string text = NoSoundCardChosen(devices, c.microphone, c.speakers);
    EXPECT_EQ(text, c.said ? "no microphone or speaker is chosen: choose them with the configuration key" : "");
  }
  test::CFakeAudioDevices failing;
  failing.listError = -6;
  EXPECT_EQ(NoSoundCardChosen(failing, "", {"", ""}), "") << "no server, nothing to say";
}

TEST(DeviceSelection, NoSoundCardIsMissingWhileTheListCannotBeHad) {
  test::CFakeAudioDevices devices;
  // A failed listing must not pass for an empty one, or both "Mic" and "Headset" would be reported
  // as not connected.
  devices.listError = -6;
  EXPECT_EQ(MissingSoundCard(devices, "Mic", {"Headset"}), "");
}

}  // namespace
}  // namespace orun
