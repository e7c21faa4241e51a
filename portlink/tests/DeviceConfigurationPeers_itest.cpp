// A device's configuration lists against real peers: a private PulseAudio
// daemon (its devices by description, no monitors), a private `jackd -d
// dummy` (its ports as connectors, a running JACK device keeping its
// driver) and the simulated telephone board (its channel names).
#include <gtest/gtest.h>

#include "audio/CAsioHost.h"
#include "platform/audio/CJackClient.h"
#include "platform/audio/CPulseAudio.h"
#include "portlink/CDeviceConfigurationLogic.h"
#include "portlink/CTelephoneBoard.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/BoardChild.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/JackDaemon.h"
#include "tests/support/PulseAudioDaemon.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
using Daemon = test::CPulseAudioDaemon;

// A missing text gives -1 without reporting a failure. The cases compare the whole list before
// they look up a row, so a missing one has already been reported by then.
int Index(const ChoiceListControl& list, const std::string& text) {
  for (std::size_t i = 0; i < list.items.size(); ++i)
    if (list.items[i] == text) return static_cast<int>(i);
  return -1;
}

TEST(DeviceConfigurationPeers, SoundCardsAreThePulseAudioDevicesByDescriptionWithoutMonitors) {
  // The daemon is declared before the client that connects to it, so it is still running when that
  // client is destroyed.
  Daemon daemon;
  test::CTempFolder temp;
  ASSERT_TRUE(SetupRegistryProfile(""));
  CPulseAudio audio("orun-portlink-configuration-test");
  // No JACK host and no channel function are given, so the lists can hold nothing besides "(None)"
  // and sound cards.
  CDeviceConfigurationLogic logic(0, DeviceConfigurationSources{audio});
  logic.Open();
  const auto& c = logic.Controls();
  // PulseAudio gives every sink a monitor source. The two sinks listed below would so add two
  // inputs here if monitors were not left out.
  EXPECT_EQ(c.inputDevices.items, (Strings{"(None)", Daemon::kMicrophoneDescription}));
  EXPECT_EQ(c.outputDevices.items, (Strings{"(None)", Daemon::kNullSinkDescription, Daemon::kSpeakerDescription}));
  logic.OnInputDeviceChosen(Index(c.inputDevices, Daemon::kMicrophoneDescription));
  logic.OnOutputDeviceChosen(Index(c.outputDevices, Daemon::kSpeakerDescription));
  EXPECT_EQ(CDeviceRegistry(0).GetAudioInputDevice(1), Daemon::kMicrophoneDescription);
  EXPECT_EQ(CDeviceRegistry(0).GetAudioOutputDevice(1), Daemon::kSpeakerDescription);
}

TEST(DeviceConfigurationPeers, TheJackDriversPortsAreConnectorsWhileARunningDeviceKeepsIt) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "libjack's thread cancellation deadlocks ThreadSanitizer";
#endif
  test::CJackDaemon jack;
  test::CTempFolder temp;
  ASSERT_TRUE(SetupRegistryProfile(""));
  CJackClient client;
  CAsioHost host(client, jack.Name());
  ASSERT_TRUE(host.CreateDriverList());
  // The load count is 1 from here on. Listing the ports may use the driver but has to leave both
  // this count and the running state alone.
  ASSERT_TRUE(host.LoadDriver("JACK"));  // a device running on the driver
  host.StartDriverWithReferenceCount();
  // A fake without any cards keeps the lists down to "(None)" and the JACK row, whatever sound
  // hardware the machine has.
  test::CFakeAudioDevices noCards;
  CDeviceConfigurationLogic logic(1, DeviceConfigurationSources{noCards, &host});
  logic.Open();
  const auto& c = logic.Controls();
  EXPECT_EQ(c.inputDevices.items, (Strings{"(None)", "JACK (ASIO)"}));
  logic.OnInputDeviceChosen(Index(c.inputDevices, "JACK (ASIO)"));
  EXPECT_EQ(c.inputConnectors.items, (Strings{"system:capture_1", "system:capture_2"}));
  EXPECT_EQ(c.outputConnectors.items, (Strings{"system:playback_1", "system:playback_2"}));
  // One choice of the input wrote this as well: the output goes to the same driver without being
  // chosen.
  EXPECT_EQ(CDeviceRegistry(1).GetAudioOutputDevice(1), "JACK (ASIO)");
  EXPECT_EQ(CDeviceRegistry(1).GetAudioInputConnector(1), "system:capture_1");
  EXPECT_TRUE(host.IsStarted()) << "listing the ports stopped the running device's driver";
  EXPECT_EQ(host.LoadCount(), 1);
  // The driver is stopped and unloaded while the daemon still runs; the daemon was declared first
  // and is destroyed last.
  host.StopDriverWithReferenceCount();
  host.UnloadDriver();
}

TEST(DeviceConfigurationPeers, TheTelephoneConnectorsAreTheBoardsChannelNames) {
  // The checks are gathered in f and handed back as text from the lambda, instead of going through
  // gtest's own macros inside it.
  boardtest::ExpectInChild("board", "3", [] {
    boardtest::Failures f;
    test::CTempFolder temp;
    f.Expect(SetupRegistryProfile(""), "profile");
    CTelephoneBoard& board = CTelephoneBoard::Instance();
    f.Expect(board.Initialize() == 0, "Initialize");
    test::CFakeAudioDevices noCards;
    // The null host removes the JACK row. The channel names are asked from the board through the
    // lambda when the logic wants them, so the board has to be initialized before the window
    // opens.
    CDeviceConfigurationLogic logic(2, DeviceConfigurationSources{noCards, nullptr, [&board] { return board.ChannelNames(); }});
    logic.Open();
    const auto& c = logic.Controls();
    f.Expect(c.inputDevices.items == Strings{"(None)", "Dialogic Telephone Interface"}, "the input list");
    logic.OnInputDeviceChosen(Index(c.inputDevices, "Dialogic Telephone Interface"));
    f.Expect(c.inputConnectors.items == Strings{"dxxxB1C1", "dxxxB1C2", "dxxxB1C3"}, "the channels as connectors");
    // The choice of the telephone alone stored its first channel; no connector was picked.
    f.Expect(CDeviceRegistry(2).GetAudioInputConnector(1) == "dxxxB1C1", "the first channel written");
    f.Expect(c.outputDevices.SelectedText() == "Dialogic Telephone Interface" && !c.outputDevices.enabled,
             "the output follows the telephone");
    return f.Text();
  });
}

}  // namespace
}  // namespace orun
