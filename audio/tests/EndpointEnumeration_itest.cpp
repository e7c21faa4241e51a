/*
 * Runs EnumFiltersToList through CPulseAudio against a private sound server and checks that
 * direction 1 gives the microphones and 0 the speakers, with the server's device names as
 * monikers.
 */
#include "audio/EndpointEnumeration.h"

#include <gtest/gtest.h>

#include "platform/audio/CPulseAudio.h"
#include "tests/support/PulseAudioDaemon.h"

namespace orun {
namespace {

using Daemon = test::CPulseAudioDaemon;

TEST(EnumFiltersToList, FillsTheListsFromTheSoundServerWithoutMonitors) {
  Daemon daemon;
  CPulseAudio audio("orun-test");
  CFilterList microphones;
  ASSERT_EQ(EnumFiltersToList(audio, 1, microphones), 0);
  // PulseAudio offers each sink's monitor as a source too, so an unfiltered list would hold more
  // than one.
  ASSERT_EQ(microphones.Count(), 1);
  EXPECT_EQ(microphones.Name(0), Daemon::kMicrophoneDescription);
  EXPECT_EQ(microphones.Moniker(0), Daemon::kMicrophone);
  CFilterList speakers;
  ASSERT_EQ(EnumFiltersToList(audio, 0, speakers), 0);
  const int index = speakers.Find(-1, Daemon::kNullSinkDescription);
  ASSERT_GE(index, 0);
  EXPECT_EQ(speakers.Moniker(index), Daemon::kNullSink);
  EXPECT_GE(speakers.Find(-1, Daemon::kSpeakerDescription), 0);
}

}  // namespace
}  // namespace orun
