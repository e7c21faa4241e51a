// A device's configuration window without its toolkit, over fake sound
// cards, a JACK host on a fake client and given telephone channels, with the
// real registry in a private folder: the lists, the opening choices, the
// device kinds' rules and what each change writes to the device's key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/CAsioHost.h"
#include "platform/audio/FakeJackClient.h"
#include "portlink/CDeviceConfigurationLogic.h"
#include "portlink/CDeviceRegistry.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;
using Logic = CDeviceConfigurationLogic;

// The device number whose key every case here uses. The window logic and Key() both get it, so an
// assertion reads back exactly the key that the logic wrote to.
constexpr int kDevice = 4;
// The text that the device lists show for the driver. The host itself loads the same driver under
// the plain name "JACK", so the two strings cannot be swapped.
constexpr const char* kJack = "JACK (ASIO)";

// The stored values a case starts from.
struct Stored {
  // Store() writes all four values, the empty ones too, so nothing of a previous case in the same
  // test stays behind in the key.
  std::string input;
  std::string inputConnector;
  std::string output;
  std::string outputConnector;
};

// Member order matters here. The temporary folder is made first and goes last, the fake JACK
// client exists before the host that is built on it, and the logic is destroyed before the sources
// it was given.
class DeviceConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetupRegistryProfile(""));
    // The built-in card's description ends in two blanks, which the lists are expected to drop.
    // The headset has one description for input and output, so the output can follow the input by
    // name.
    m_audio.capture = {{"alsa_input.usb", std::string("USB Headset Microphone")},
                       {"alsa_input.pci", std::string("Built-in Audio Analog Stereo  ")}};
    // The third entry is there to be left out: its description begins with "Default", and no
    // expected output list contains it.
    m_audio.render = {{"alsa_output.usb", std::string("USB Headset Microphone")},
                      {"alsa_output.pci", std::string("Built-in Audio Analog Stereo")},
                      {"default_sink", std::string("Default Output")}};
    // The driver list has to exist before a window opens, or the JACK row would have nothing to
    // come from. Making it leaves no driver loaded: a later case still counts 0 loads.
    ASSERT_TRUE(m_asio.CreateDriverList());
  }
  // An ASSERT in a helper leaves the helper and not the test, so after a failed write the case
  // goes on with a partly filled key and reports further failures.
  void Store(const Stored& stored) {
    CDeviceRegistry key(kDevice);
    ASSERT_TRUE(key.SetAudioInputDevice(stored.input));
    ASSERT_TRUE(key.SetAudioInputConnector(stored.inputConnector));
    ASSERT_TRUE(key.SetAudioOutputDevice(stored.output));
    ASSERT_TRUE(key.SetAudioOutputConnector(stored.outputConnector));
  }
  // A new call destroys the previous logic and builds another in its place, so references from an
  // earlier call must not be used afterwards. With boards false the channel function stays empty,
  // which means no telephone device at all.
  Logic& Open(bool boards = true) {
    std::function<Strings()> channels;
    if (boards) channels = [] { return Strings{"dxxxB1C1", "dxxxB1C2"}; };
    m_logic.emplace(kDevice, DeviceConfigurationSources{m_audio, &m_asio, channels});
    m_logic->Open();
    return *m_logic;
  }
  static int Index(const ChoiceListControl& list, const std::string& text) {
    for (std::size_t i = 0; i < list.items.size(); ++i)
      if (list.items[i] == text) return static_cast<int>(i);
    // A fatal ASSERT needs a function that returns void, so the missing text is reported as a
    // non-fatal failure. The caller then goes on with -1.
    ADD_FAILURE() << text << " is not listed";
    return -1;
  }
  // A new registry object for each check, so the value comes from the key and not from what the
  // window shows.
  CDeviceRegistry Key() { return CDeviceRegistry(kDevice); }

  test::CTempFolder m_temp;
  test::CFakeAudioDevices m_audio;
  test::CFakeJackClient m_jack;
  CAsioHost m_asio{m_jack};
  std::optional<Logic> m_logic;
};

TEST_F(DeviceConfiguration, ListsSoundCardsByDescriptionTheTelephoneAndTheJackDriver) {
  const Logic& logic = Open();
  const auto& c = logic.Controls();
  // The expected order is sorted by text and not the order of the fake's entries, where the
  // headset comes first. The extra parentheses keep the macro from splitting the braced list at
  // its commas.
  EXPECT_EQ(c.inputDevices.items, (Strings{"(None)", "Built-in Audio Analog Stereo", "Dialogic Telephone Interface",
                                           kJack, "USB Headset Microphone"}));
  // Outputs beginning "Default" are left out.
  EXPECT_EQ(c.outputDevices.items, (Strings{"(None)", "Built-in Audio Analog Stereo", "Dialogic Telephone Interface",
                                            kJack, "USB Headset Microphone"}));

  // This replaces the logic, so the checks from here on read through m_logic instead of the
  // references taken above.
  Open(false);  // no boards: no telephone device
  EXPECT_EQ(m_logic->Controls().inputDevices.items,
            (Strings{"(None)", "Built-in Audio Analog Stereo", kJack, "USB Headset Microphone"}));

  m_audio.connectError = -5;  // no sound server: the other kinds are still offered
  Open(false);
  EXPECT_EQ(m_logic->Controls().inputDevices.items, (Strings{"(None)", kJack}));
}

TEST_F(DeviceConfiguration, OpeningSelectsTheStoredDevicesAndWritesNothing) {
  struct Case {
    const char* what;
    Stored stored;
    std::string input, inputConnector, output, outputConnector;
    bool outputListEnabled, levelEnabled;
    // Set for the case with both cards unplugged. The other rows leave it out and so expect the
    // shown text to equal the selected text.
    bool devicesShownAbsent = false;
  };
  // The stored text and the selected text may differ. In the first row "usb headset MICROPHONE"
  // selects "USB Headset Microphone", and "DirectSound: " is taken off the output's name before it
  // is looked up, yet both must still be in the key as they were stored.
  const Case cases[] = {
      {"input matched without regard to case, output without DirectSound",
       {"usb headset MICROPHONE", "", "DirectSound: Built-in Audio Analog Stereo", ""},
       "USB Headset Microphone", "", "Built-in Audio Analog Stereo", "", true, true},
      {"a microphone and speaker unplugged are listed and kept as they are",
       {"Gone Card", "", "Gone Speaker", ""}, "Gone Card", "", "Gone Speaker", "", true, true, true},
      {"a telephone connector that no longer exists is kept",
       {"Dialogic Telephone Interface", "dxxxB9C9", "Dialogic Telephone Interface", ""},
       "Dialogic Telephone Interface", "dxxxB9C9", "Dialogic Telephone Interface", "", false, false},
      {"a stored telephone channel stays",
       {"Dialogic Telephone Interface", "dxxxB1C2", "Dialogic Telephone Interface", ""},
       "Dialogic Telephone Interface", "dxxxB1C2", "Dialogic Telephone Interface", "", false, false},
      {"JACK ports of a server that is not running are kept",
       {kJack, "studio:in_7", kJack, "studio:out_7"}, kJack, "studio:in_7", kJack, "studio:out_7", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.stored);
    const auto& controls = Open().Controls();
    EXPECT_EQ(controls.inputDevices.SelectedText(), c.input);
    EXPECT_EQ(controls.inputConnectors.SelectedText(), c.inputConnector);
    EXPECT_EQ(controls.outputDevices.SelectedText(), c.output);
    EXPECT_EQ(controls.outputConnectors.SelectedText(), c.outputConnector);
    EXPECT_EQ(controls.outputDevices.enabled, c.outputListEnabled);
    EXPECT_EQ(controls.inputLevelEnabled, c.levelEnabled);
    // The mark belongs to the shown text alone. "Gone Card" is shown as "Gone Card (not
    // connected)", while SelectedText() stays "Gone Card", the name that the key holds.
    const std::string mark = c.devicesShownAbsent ? " (not connected)" : "";
    // A selection of -1 becomes a huge index through the cast, and at() then throws, so an empty
    // selection fails the case instead of reading outside the list.
    EXPECT_EQ(controls.inputDevices.ShownItems().at(static_cast<std::size_t>(controls.inputDevices.selection)), c.input + mark);
    EXPECT_EQ(controls.outputDevices.ShownItems().at(static_cast<std::size_t>(controls.outputDevices.selection)), c.output + mark);
    // Closing comes before the key is read because the window can write as it goes, as it does
    // with a moved level. The checks below so cover both opening and closing.
    m_logic->OnDestroy();
    EXPECT_EQ(Key().GetAudioInputDevice(1), c.stored.input);
    EXPECT_EQ(Key().GetAudioInputConnector(1), c.stored.inputConnector);
    EXPECT_EQ(Key().GetAudioOutputDevice(1), c.stored.output);
    EXPECT_EQ(Key().GetAudioOutputConnector(), c.stored.outputConnector);
  }
}

// Both roots' files, as stored.
std::string StoredFiles() {
  std::string all;
  for (const char* root : {"ORUN_SYSTEM_DIR", "ORUN_USER_DIR"}) {
    std::ifstream file(std::string(std::getenv(root)) + "/registry.txt", std::ios::binary);
    // A file that does not exist adds nothing but the separator. The separator also keeps a value
    // that moved from one root to the other from going unnoticed.
    all += std::string(std::istreambuf_iterator<char>(file), {}) + "\n--\n";
  }
  return all;
}

TEST_F(DeviceConfiguration, EditWithTheMicrophoneUnpluggedChangesNothingUntilTheUserChooses) {
  ASSERT_TRUE(CDeviceRegistry(kDevice).Create());
  ASSERT_TRUE(Key().SetUserName("studio-radio-number-1"));  // too long to log in with: shown cut, kept
  ASSERT_TRUE(Key().SetPassword("secret"));
  Store({"Desk Microphone", "", "DirectSound: Desk Speaker", ""});
  ASSERT_TRUE(Key().SetAudioInputChannel(2));
  // Taken after the last preparing write, so any difference later comes from the window.
  const std::string before = StoredFiles();
  Logic& logic = Open();
  EXPECT_EQ(logic.Controls().inputDevices.SelectedText(), "Desk Microphone");
  // The stored name has 21 characters and the window shows the first 20, which drops the final
  // "1".
  EXPECT_EQ(logic.Controls().userName, "studio-radio-number-");
  logic.OnDestroy();  // closed without a choice
  // The logic is destroyed before the comparison, so a write from its destructor would be caught
  // as well.
  m_logic.reset();
  EXPECT_EQ(StoredFiles(), before) << "opening and closing wrote something";

  // A second opening after a restart of the settings reads the same, and
  // only the user's choice changes them.
  ASSERT_TRUE(SetupRegistryProfile(""));
  Logic& again = Open();
  EXPECT_EQ(again.Controls().inputDevices.SelectedText(), "Desk Microphone");
  again.OnInputDeviceChosen(Index(again.Controls().inputDevices, "(None)"));
  EXPECT_EQ(Key().GetAudioInputDevice(1), "(None)");
  // Choosing a device must not write back the shortened name that the window shows: the key still
  // has all 21 characters.
  EXPECT_EQ(Key().GetStoredUserName(), "studio-radio-number-1");
}

TEST_F(DeviceConfiguration, ADeviceJustAddedGetsItsKeyFromTheFirstChoicesSoItsLoginIsKept) {
  Logic& logic = Open();  // no key yet, as after "Add"
  // Opening does write in this case, unlike for a device with stored values: the key has to be
  // there before the login is typed, or the login would have no place to go.
  EXPECT_EQ(Key().GetAudioInputDevice(1), "(None)");
  logic.OnLoginEdited("Gate Radio", "secret");
  EXPECT_EQ(Key().GetUserName(), "Gate Radio");
  EXPECT_EQ(Key().GetPassword(), "secret");
}

TEST_F(DeviceConfiguration, TheOutputFollowsTheInputAndNoneInAndOutDisablesTheOutputList) {
  Store({"USB Headset Microphone", "", "USB Headset Microphone", ""});
  Logic& logic = Open();
  // This refers to the logic's own state, so each change made by a handler below shows in it
  // without another call to Controls().
  const auto& c = logic.Controls();
  logic.OnInputDeviceChosen(Index(c.inputDevices, "(None)"));
  EXPECT_FALSE(c.inputConnectors.enabled);
  EXPECT_FALSE(c.inputChannelEnabled);
  EXPECT_EQ(c.outputDevices.SelectedText(), "USB Headset Microphone");  // "(None)" leaves the output alone
  // With both sides at "(None)" the output list is disabled, and the way back is through the
  // input: the next choice of a sound card enables it again.
  logic.OnOutputDeviceChosen(Index(c.outputDevices, "(None)"));
  EXPECT_FALSE(c.outputDevices.enabled);
  EXPECT_FALSE(c.outputChannelEnabled);
  EXPECT_EQ(Key().GetAudioOutputDevice(1), "(None)");

  // A sound card again: the output moves to the same card and is enabled.
  logic.OnInputDeviceChosen(Index(c.inputDevices, "Built-in Audio Analog Stereo"));
  EXPECT_TRUE(c.outputDevices.enabled);
  EXPECT_TRUE(c.outputChannelEnabled);
  EXPECT_TRUE(c.inputLevelEnabled);
  EXPECT_EQ(c.outputDevices.SelectedText(), "Built-in Audio Analog Stereo");
  EXPECT_EQ(Key().GetAudioOutputDevice(1), "Built-in Audio Analog Stereo");

  // A JACK driver takes the output along, its ports as connectors, and
  // disables the output list; the driver is loaded only to list them.
  logic.OnInputDeviceChosen(Index(c.inputDevices, kJack));
  EXPECT_EQ(c.outputDevices.SelectedText(), kJack);
  EXPECT_FALSE(c.outputDevices.enabled);
  EXPECT_FALSE(c.inputLevelEnabled);
  EXPECT_EQ(c.inputConnectors.items, (Strings{"system:capture_1", "system:capture_2"}));
  EXPECT_EQ(c.outputConnectors.items, (Strings{"system:playback_1", "system:playback_2"}));
  EXPECT_TRUE(c.outputConnectors.enabled);
  // Nobody chose a connector, so the first port of each direction is taken and written, here
  // system:capture_1 and system:playback_1.
  EXPECT_EQ(Key().GetAudioInputConnector(1), c.inputConnectors.items[0]);
  EXPECT_EQ(Key().GetAudioOutputConnector(), c.outputConnectors.items[0]);
  // The count is back at 0, so the load made for listing the ports was matched by an unload.
  EXPECT_EQ(m_asio.LoadCount(), 0);

  // A telephone input: the output follows and is disabled, without connectors.
  logic.OnInputDeviceChosen(Index(c.inputDevices, "Dialogic Telephone Interface"));
  EXPECT_EQ(c.inputConnectors.items, (Strings{"dxxxB1C1", "dxxxB1C2"}));
  EXPECT_EQ(c.outputDevices.SelectedText(), "Dialogic Telephone Interface");
  EXPECT_FALSE(c.outputDevices.enabled);
  EXPECT_FALSE(c.outputConnectors.enabled);
}

TEST_F(DeviceConfiguration, ListingADriversPortsLeavesARunningDriverRunning) {
  // This stands for a device already running on the driver. Its load is number 1, and a window
  // that lists the ports must leave that count and the running state as they are.
  ASSERT_TRUE(m_asio.LoadDriver("JACK"));
  m_asio.StartDriverWithReferenceCount();
  Logic& logic = Open();
  logic.OnInputDeviceChosen(Index(logic.Controls().inputDevices, kJack));
  EXPECT_TRUE(m_asio.IsStarted());
  EXPECT_EQ(m_asio.LoadCount(), 1);
  EXPECT_TRUE(m_jack.IsActive());
  // Stopped first and unloaded second, the reverse of how it was brought up.
  m_asio.StopDriverWithReferenceCount();
  m_asio.UnloadDriver();
}

TEST_F(DeviceConfiguration, AStoredMediaFileKeepsItsFileAsTheOneConnector) {
  // The entry has to be in the fake before the window opens, because the lists are built at
  // opening.
  m_audio.capture.push_back({"media", std::string("Media File")});  // never offered otherwise
  Store({"Media File", "/srv/announcement.wav", "(None)", ""});
  const auto& c = Open().Controls();
  EXPECT_EQ(c.inputConnectors.items, Strings{"/srv/announcement.wav"});
  EXPECT_EQ(c.inputConnectors.selection, 0);
  EXPECT_FALSE(c.inputLevelEnabled);
  EXPECT_FALSE(c.inputChannelEnabled);
  EXPECT_EQ(Key().GetAudioInputConnector(1), "/srv/announcement.wav");
}

TEST_F(DeviceConfiguration, EditsConnectorsChannelsLoginAndLevelAreWritten) {
  Store({"Dialogic Telephone Interface", "dxxxB1C1", "Dialogic Telephone Interface", ""});
  ASSERT_TRUE(Key().SetAudioInputLevel(40));
  Logic& logic = Open();
  EXPECT_EQ(logic.Controls().inputLevel, 40);  // a telephone keeps its stored level
  // Position 1 is the second channel, dxxxB1C2; positions count from 0.
  logic.OnInputConnectorChosen(1);
  EXPECT_EQ(Key().GetAudioInputConnector(1), "dxxxB1C2");
  // Typed text is cut to 100 characters before it is written: of 120 letters, 100 arrive in the
  // key. It matches no row of the list, so the selection becomes -1.
  logic.OnInputConnectorTyped(std::string(120, 'c'));
  EXPECT_EQ(Key().GetAudioInputConnector(1), std::string(100, 'c'));
  EXPECT_EQ(logic.Controls().inputConnectors.selection, -1);
  logic.OnInputChannelChosen(2);
  logic.OnOutputChannelChosen(1);
  logic.OnInputChannelChosen(3);  // no such position
  // The refused position 3 changed nothing, so the 2 chosen before it is still stored.
  EXPECT_EQ(Key().GetAudioInputChannel(), 2u);
  EXPECT_EQ(Key().GetAudioOutputChannel(), 1u);
  // A password of 25 characters is cut to the first 20 when it is written.
  logic.OnLoginEdited("Gate Radio", std::string(25, 'p'));
  EXPECT_EQ(Key().GetUserName(), "Gate Radio");
  EXPECT_EQ(Key().GetPassword(), std::string(20, 'p'));

  logic.OnInputDeviceChosen(Index(logic.Controls().inputDevices, "USB Headset Microphone"));
  // The text beside the slider follows at once, but the key keeps 40 until OnDestroy() writes 63.
  // A window that goes without OnDestroy() would not have been seen to store the level.
  logic.OnInputLevelMoved(63);
  EXPECT_EQ(logic.Controls().inputLevelText, "63%");
  EXPECT_EQ(Key().GetAudioInputLevel(1), 40u);  // written when the window goes
  logic.OnDestroy();
  EXPECT_EQ(Key().GetAudioInputLevel(1), 63u);
}

}  // namespace
}  // namespace orun
