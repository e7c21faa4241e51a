// The configuration dialog's device lists on a private PulseAudio daemon:
// two null sinks, a pipe sink and a pipe source of known descriptions.
#include <gtest/gtest.h>

#include "deskset/tests/ConfigurationFixture.h"
#include "platform/audio/CPulseAudio.h"
#include "tests/support/PulseAudioDaemon.h"

namespace orun {
namespace {

namespace ConfigId = ConfigControlId;
using Daemon = test::CPulseAudioDaemon;
using Strings = std::vector<std::string>;

// The same constant goes into the module's arguments and into the expected lists, so the two
// cannot drift apart.
constexpr const char* kSecondSinkDescription = "Orun Second Output";

TEST(ConfigurationDeviceLists, ListTheDaemonsDevicesWithoutMonitorsAndKeepOneEarphonePerDevice) {
  // Declared first, so it is destroyed last: the daemon is still running while the audio client
  // and the logic made after it shut down.
  Daemon daemon;
  // Through the shell: the module sees sink_properties='device.description="..."'.
  daemon.Pactl(std::string("load-module module-null-sink sink_name=orun_second \"sink_properties='device.description=\\\"") +
               kSecondSinkDescription + "\\\"'\"");
  test::CTempFolder temp;
  CProfileSettings::SelectProfile("");
  CProfileSettings profile;
  CPulseAudio audio("orun-configuration-test");
  test::CRecordingConfigurationHost host;
  CConfigurationLogic logic(kConfigurationTemplateDesktop, profile, audio, host);
  logic.Open();
  const ConfigurationControls& c = logic.Controls();
  // The three sinks follow "(None)" in name order, with no extra entries for monitors. The
  // microphone lists hold the one pipe source, although each sink on the server also has a monitor
  // source.
  const Strings outputs{"(None)", Daemon::kNullSinkDescription, Daemon::kSpeakerDescription, kSecondSinkDescription};
  EXPECT_EQ(test::Names(c.headset.microphone), (Strings{"(None)", Daemon::kMicrophoneDescription}));
  EXPECT_EQ(test::Names(c.speakerphone.microphone), (Strings{"(None)", Daemon::kMicrophoneDescription}));
  EXPECT_EQ(test::Names(c.headset.output), outputs);
  EXPECT_EQ(test::Names(c.speakerphone.output), outputs);
  const int microphone = c.headset.microphone.choices.FindExact(Daemon::kMicrophoneDescription);
  // The text shown is the device's description, while the reference is the name the server knows
  // it by, so the two are compared with different constants.
  EXPECT_EQ(c.headset.microphone.choices.Items()[static_cast<std::size_t>(microphone)].reference, Daemon::kMicrophone);

  // Choosing the speaker for device 1 stores its description in the profile and rebuilds the other
  // device's list without it.
  logic.OnSelection(ConfigId::kOutput1, c.headset.output.choices.FindExact(Daemon::kSpeakerDescription));
  EXPECT_EQ(profile.GetAudioOutputDevice(1), Daemon::kSpeakerDescription);
  EXPECT_EQ(test::Names(c.speakerphone.output),
            (Strings{"(None)", Daemon::kNullSinkDescription, kSecondSinkDescription}));
  // The rule holds in the other direction too: the headset's list loses the second sink. The
  // headset's own choice must survive that rebuild, so the selected text and the reference are
  // checked again afterwards.
  logic.OnSelection(ConfigId::kOutput2, c.speakerphone.output.choices.FindExact(kSecondSinkDescription));
  EXPECT_EQ(test::Names(c.headset.output), (Strings{"(None)", Daemon::kNullSinkDescription, Daemon::kSpeakerDescription}));
  EXPECT_EQ(c.headset.output.SelectedText(), Daemon::kSpeakerDescription);
  const int speaker = c.headset.output.selection;
  EXPECT_EQ(c.headset.output.choices.Items()[static_cast<std::size_t>(speaker)].reference, Daemon::kSpeaker);
}

}  // namespace
}  // namespace orun
