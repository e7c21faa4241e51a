/*
 * Drives the logic of the configuration dialog without a window. The tests prepare a profile and
 * fake devices, call Open, send the events that a dialog would send, and then look at the
 * controls, the profile, the host's recorded warnings and the result. The profile has to be
 * prepared before Open, because that is when the controls are filled from it. Selections and
 * clicks reach the profile at once, while typed texts and slider levels wait for OK. OK itself can
 * stay unfinished until the host has answered the check of the server's name, and the warnings
 * about missing addresses come from a separate call to Closing.
 */
#include "deskset/CConfigurationLogic.h"

#include <gtest/gtest.h>

#include "deskset/PanelModel.h"
#include "deskset/tests/ConfigurationFixture.h"

namespace orun {
namespace {

namespace ConfigId = ConfigControlId;
using Strings = std::vector<std::string>;
using Result = CConfigurationLogic::Result;

// Adds nothing but the suite's name. GoogleTest builds a new object for each test, so changes to
// the profile, host and devices held in it do not carry over.
class ConfigurationLogic : public test::ConfigurationFixture {};

TEST_F(ConfigurationLogic, OpeningFillsEveryControlFromTheProfile) {
  profile.SetDataIpPort(1234);
  profile.SetSelectorScaling(150);
  profile.SetAudioInputLevel(1, 40);
  profile.SetAudioInputLevel(2, 7);
  profile.SetGraphicScheme("Large");
  profile.SetSelectorStyle("Unknown");
  profile.SetMaximizeWindow(true);
  profile.SetAlwaysOnTop(false);
  profile.SetUseDomainAuthentication(true);
  profile.SetAudioInputDevice(1, "Desk Microphone");
  profile.SetAudioOutputDevice(2, "Desk Speaker");
  Open();
  const ConfigurationControls& c = Controls();
  EXPECT_EQ(c.clientAddress.items, (Strings{"10.0.0.5", "127.0.0.1", "192.168.1.20"}));
  EXPECT_EQ(c.clientAddress.SelectedText(), "10.0.0.5");
  EXPECT_EQ(c.serverAddress.text, "crossbar.example");
  EXPECT_EQ(c.port.text, "1234");
  EXPECT_EQ(c.selectorScaling.text, "150");
  EXPECT_EQ(c.serverAddress.limit, 50u);
  EXPECT_EQ(c.port.limit, 5u);
  // The limits match the largest numbers that the fields take: five digits hold 65535 and three
  // hold 999.
  EXPECT_EQ(c.selectorScaling.limit, 3u);
  EXPECT_EQ(c.headset.levelText, "40%");
  EXPECT_EQ(c.speakerphone.levelText, "7%");
  EXPECT_EQ(c.graphicScheme.items, (Strings{"Normal", "Medium", "Large"}));
  EXPECT_EQ(c.graphicScheme.SelectedText(), "Large");
  EXPECT_EQ(c.selectorStyle.SelectedText(), "Modern");  // unknown: the first
  EXPECT_TRUE(c.maximizeWindow.checked);
  EXPECT_FALSE(c.alwaysOnTop.checked);
  EXPECT_TRUE(c.domainAuthentication.checked);
  EXPECT_FALSE(c.usingQb50.checked);
  // No audio hardware: no Override boxes, both groups show their devices.
  for (const DeviceGroupControls* group : {&c.headset, &c.speakerphone}) {
    EXPECT_FALSE(group->override.shown);
    EXPECT_FALSE(group->integratedView);
    EXPECT_TRUE(group->connector.choices.Items().empty());
  }
  EXPECT_EQ(c.headset.microphone.SelectedText(), "Desk Microphone");
  EXPECT_EQ(test::Names(c.headset.output), (Strings{"(None)", "Headset Earphone"}));  // Desk Speaker is device 2's
  // An output belongs to one device at a time: it is selected here and therefore missing from the
  // headset's list above.
  EXPECT_EQ(c.speakerphone.output.SelectedText(), "Desk Speaker");
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(ConfigurationLogic, AVanishedLocalAddressIsReplacedOnOpeningWhateverEndsTheDialog) {
  for (const bool ok : {true, false}) {
    // None of the fixture's network cards has this address. It is set again for each round,
    // because the round before has replaced it.
    profile.SetClientIPAddress("10.9.9.9");
    Open();
    EXPECT_EQ(profile.GetClientIPAddress(), "10.0.0.5") << "replaced at once";
    EXPECT_EQ(Controls().clientAddress.SelectedText(), "10.0.0.5");
    // The two endings are compared because Cancel might be expected to bring the old address back;
    // the replacement stays after both.
    ok ? logic->Ok() : logic->Cancel();
    EXPECT_EQ(logic->GetResult(), ok ? Result::Ok : Result::Cancel);
    EXPECT_EQ(profile.GetClientIPAddress(), "10.0.0.5");
  }
}

TEST_F(ConfigurationLogic, WithoutUsableAddressesTheListIsDisabledOrLeftToTheOperator) {
  // Loopback only: no address to choose for the operator; the first is shown, nothing stored.
  test::FakeCards() = {test::Card(127, 0, 0, 1)};
  profile.SetClientIPAddress("");
  Open();
  EXPECT_TRUE(Controls().clientAddress.enabled);
  EXPECT_EQ(Controls().clientAddress.SelectedText(), "127.0.0.1");
  // Showing an address is not choosing it: the profile stays empty although the list displays the
  // loopback address.
  EXPECT_EQ(profile.GetClientIPAddress(), "");
  test::FakeCards().clear();
  Open();
  EXPECT_FALSE(Controls().clientAddress.enabled);
  EXPECT_TRUE(Controls().clientAddress.items.empty());
  logic->Cancel();
  // Cancel alone does not warn. The check of the addresses belongs to Closing, which runs after
  // the dialog has its result.
  logic->Closing();
  EXPECT_EQ(host.warnings, Strings{"Deskset IP address invalid!"});
}

TEST_F(ConfigurationLogic, ClosingWarnsOfAMissingAddressAfterOkAndCancel) {
  struct Row {
    const char* server;
    const char* client;
    bool ok;
    Strings warnings;
  };
  // A missing server hides a missing local address: the second row lacks both and gets one
  // warning. The last row gets two, first from the name check in OK and then from Closing.
  const Row rows[] = {
      {"", "10.0.0.5", false, {"Crossbar IP address not assigned!"}},
      {"", "", false, {"Crossbar IP address not assigned!"}},
      {"crossbar.example", "", false, {"Deskset IP address invalid!"}},
      {"crossbar.example", "10.0.0.5", false, {}},
      {"", "10.0.0.5", true, {"Host Name could not be resolved!", "Crossbar IP address not assigned!"}},
  };
  for (const Row& row : rows) {
    test::FakeCards().clear();  // nothing replaces an empty local address
    profile.SetServerIPAddress(row.server);
    profile.SetClientIPAddress(row.client);
    host.warnings.clear();
    // Looks at the first character, so just an empty server name fails to resolve. That keeps the
    // name check from adding warnings to the other rows.
    host.resolves = *row.server != 0;
    Open();
    row.ok ? logic->Ok() : logic->Cancel();
    logic->Closing();
    EXPECT_EQ(host.warnings, row.warnings) << row.server << " / " << row.client;
  }
}

TEST_F(ConfigurationLogic, OkConvertsTheTypedNumbersAndRefusesWhatIsOutOfRange) {
  struct Row {
    const char* port;
    const char* scaling;
    bool ends;
    std::uint32_t storedPort;
    std::uint32_t storedScaling;
    int warnedControl;  // the refused field, which takes the focus
  };
  constexpr int kPort = ConfigId::kPort;
  constexpr int kScaling = ConfigId::kSelectorScaling;
  // Digits are read as decimal, so 010 becomes 10 and not the octal 8. Zero, an empty field,
  // trailing letters and a port above 65535 are refused, while both ends of each range, 1 and
  // 65535 or 999, are accepted. Refused rows expect the 1000 and 100 that each round starts with.
  const Row rows[] = {
      {"010", "120", true, 10, 120, 0},          {"65535", "999", true, 65535, 999, 0},
      {"1", "1", true, 1, 1, 0},                 {"99999", "120", false, 1000, 100, kPort},
      {"0", "120", false, 1000, 100, kPort},     {"", "120", false, 1000, 100, kPort},
      {"1000", "0", false, 1000, 100, kScaling}, {"1000", "", false, 1000, 100, kScaling},
      {"12a", "100", false, 1000, 100, kPort},
  };
  for (const Row& row : rows) {
    // An accepted row changes the profile, so each round puts the old values back before it opens
    // the dialog again.
    profile.SetDataIpPort(1000);
    profile.SetSelectorScaling(100);
    profile.SetServerIPAddress("old.example");
    host.warnings.clear();
    host.warnedControl = 0;
    Open();
    // The address is valid in each row. It is typed so that a refusal of another field can be seen
    // to hold it back too.
    logic->OnTextChanged(ConfigId::kServerAddress, "new.example");
    logic->OnTextChanged(ConfigId::kPort, row.port);
    logic->OnTextChanged(ConfigId::kSelectorScaling, row.scaling);
    logic->Ok();
    // A refusal keeps the dialog running, so that the operator can correct the field that has been
    // given the focus.
    EXPECT_EQ(logic->GetResult(), row.ends ? Result::Ok : Result::Running) << row.port << " " << row.scaling;
    EXPECT_EQ(profile.GetDataIpPort(), row.storedPort) << row.port;
    EXPECT_EQ(profile.GetSelectorScaling(), row.storedScaling) << row.scaling;
    // A refused OK stores nothing at all.
    EXPECT_EQ(profile.GetServerIPAddress(), row.ends ? "new.example" : "old.example");
    EXPECT_EQ(host.warnings.size(), row.ends ? 0u : 1u);
    EXPECT_EQ(host.warnedControl, row.warnedControl) << row.port << " " << row.scaling;
  }
}

TEST_F(ConfigurationLogic, AnUnresolvedServerNameIsReportedStoredAndTheDialogEnds) {
  host.resolves = false;
  Open();
  // Ten characters over the field's limit of 50. Both the name that is checked and the name that
  // is stored must be the shortened one.
  logic->OnTextChanged(ConfigId::kServerAddress, std::string(60, 'x'));
  logic->Ok();
  EXPECT_EQ(host.warnings, Strings{"Host Name could not be resolved!"});
  EXPECT_EQ(profile.GetServerIPAddress(), std::string(50, 'x'));
  EXPECT_EQ(host.resolved, Strings{std::string(50, 'x')});
  // A name that does not resolve is only a warning. The setting is kept and OK still ends the
  // dialog, unlike a number out of range.
  EXPECT_EQ(logic->GetResult(), Result::Ok);
}

TEST_F(ConfigurationLogic, TheNameCheckRunsOnWhileTheDialogWaitsAndCancelDropsItsRest) {
  // The host now holds back its answer in pending, so the test decides when the name check ends.
  host.answerAtOnce = false;
  Open();
  logic->OnTextChanged(ConfigId::kPort, "2000");
  logic->Ok();
  EXPECT_EQ(logic->GetResult(), Result::Running);
  logic->Ok();  // a second OK while checking starts nothing
  EXPECT_EQ(host.resolved.size(), 1u);
  logic->Cancel();
  // The late answer is a failed one, which would normally warn. After Cancel it must do nothing:
  // no warning, no stored port and no change of the result.
  host.pending(false);
  EXPECT_TRUE(host.warnings.empty());
  EXPECT_EQ(logic->GetResult(), Result::Cancel);
  EXPECT_EQ(profile.GetDataIpPort(), 1000u);
  // Answered: the rest of OK follows.
  Open();
  logic->OnTextChanged(ConfigId::kPort, "2000");
  logic->Ok();
  // Nothing was stored while the check ran; this answer carries out the rest of OK, which stores
  // the port and ends the dialog.
  host.pending(true);
  EXPECT_EQ(logic->GetResult(), Result::Ok);
  EXPECT_EQ(profile.GetDataIpPort(), 2000u);
}

TEST_F(ConfigurationLogic, CancelKeepsSelectionsAndClicksAndDropsTypedTexts) {
  Open();
  // Selections are sent as list positions: scheme 2 is Large, style 1 is Classic and address 2 is
  // 192.168.1.20.
  logic->OnSelection(ConfigId::kGraphicScheme, 2);
  logic->OnSelection(ConfigId::kSelectorStyle, 1);
  logic->OnSelection(ConfigId::kClientAddress, 2);
  logic->OnClick(ConfigId::kAlwaysOnTop, false);
  logic->OnClick(ConfigId::kTouchScreen, true);
  logic->OnClick(ConfigId::kMaximizeWindow, true);
  logic->OnClick(ConfigId::kDomainAuthentication, true);
  logic->OnSlider(ConfigId::kLevel1, 80, CConfigurationLogic::kSliderEndTrack);
  logic->OnTextChanged(ConfigId::kServerAddress, "typed.example");
  logic->OnTextChanged(ConfigId::kPort, "4321");
  logic->Cancel();
  // These were written as each event arrived, so Cancel has nothing to take back.
  EXPECT_EQ(profile.GetGraphicScheme(), "Large");
  EXPECT_EQ(profile.GetSelectorStyle(), "Classic");
  EXPECT_EQ(profile.GetClientIPAddress(), "192.168.1.20");
  EXPECT_FALSE(profile.GetAlwaysOnTop());
  EXPECT_TRUE(profile.GetTouchScreen());
  EXPECT_TRUE(profile.GetMaximizeWindow());
  EXPECT_TRUE(profile.GetUseDomainAuthentication());
  // Typed texts live only in the controls until OK, so from here on the values from before Open
  // are expected.
  EXPECT_EQ(profile.GetServerIPAddress(), "crossbar.example");
  EXPECT_EQ(profile.GetDataIpPort(), 1000u);
  // The slider was moved to 80, but a level is stored by OK alone, so the old 15 remains.
  EXPECT_EQ(profile.GetAudioInputLevel(1), 15u);
}

TEST_F(ConfigurationLogic, SliderLabelsFollowOnlyTrackingAndTheEndOfAMove) {
  Open();
  // Code 1 is neither tracking nor the end of a move. The level follows the slider to 33 while the
  // label keeps its 15%.
  logic->OnSlider(ConfigId::kLevel2, 33, 1);
  EXPECT_EQ(Controls().speakerphone.level, 33);
  EXPECT_EQ(Controls().speakerphone.levelText, "15%");
  logic->OnSlider(ConfigId::kLevel2, 34, CConfigurationLogic::kSliderThumbTrack);
  EXPECT_EQ(Controls().speakerphone.levelText, "34%");
  logic->Ok();
  EXPECT_EQ(profile.GetAudioInputLevel(2), 34u);  // a desktop stores both levels
}

TEST_F(ConfigurationLogic, ChoosingAnEarphoneTakesItFromTheOtherDevicesListAndAMicrophoneBringsItsEarphone) {
  devices.capture.push_back({"mic.c", "Headset Earphone"});  // one USB headset: the same name both ways
  Open();
  // Positions are looked up by name each time, because a choice in one list adds or removes
  // entries in the other and shifts the numbers.
  const auto index = [&](const DeviceChoiceControl& list, const char* name) { return list.choices.FindExact(name); };
  logic->OnSelection(ConfigId::kOutput1, index(Controls().headset.output, "Desk Speaker"));
  EXPECT_EQ(profile.GetAudioOutputDevice(1), "Desk Speaker");
  // Device 1 has just taken Desk Speaker, so it leaves device 2's list, and the Headset Earphone
  // that device 1 gave up is offered there.
  EXPECT_EQ(test::Names(Controls().speakerphone.output), (Strings{"(None)", "Headset Earphone"}));
  logic->OnSelection(ConfigId::kMicrophone2, index(Controls().speakerphone.microphone, "Headset Earphone"));
  EXPECT_EQ(profile.GetAudioInputDevice(2), "Headset Earphone");
  // Only the microphone was chosen. The output followed because an earphone of the same name was
  // on offer for this device.
  EXPECT_EQ(profile.GetAudioOutputDevice(2), "Headset Earphone");
  EXPECT_EQ(test::Names(Controls().headset.output), (Strings{"(None)", "Desk Speaker"}));
  // "(None)" takes nothing from the other list.
  logic->OnSelection(ConfigId::kOutput2, 0);
  EXPECT_EQ(profile.GetAudioOutputDevice(2), "(None)");
  // Device 2 no longer holds the earphone, so device 1 is offered it again beside its own Desk
  // Speaker.
  EXPECT_EQ(test::Names(Controls().headset.output), (Strings{"(None)", "Desk Speaker", "Headset Earphone"}));
  logic->OnSelection(ConfigId::kOutput1, 99);  // outside the list: nothing
  EXPECT_EQ(profile.GetAudioOutputDevice(1), "Desk Speaker");
}

TEST_F(ConfigurationLogic, UsingQb50OnAndOffWritesTheKindsDefaultsAndSetsTheGroups) {
  // An input that is hidden from the lists while hardware kind 2 is in use; the last check needs
  // it to show that the exclusion ends with the kind.
  devices.capture.push_back({"mic.q", "USB Audio CODEC"});
  Open();
  logic->OnClick(ConfigId::kUsingQb50, true);
  EXPECT_EQ(profile.GetAudioHardware(), 2u);
  for (int device : {1, 2}) {
    // The expected values come from the same table of defaults that the program uses, so this
    // checks that each entry was written for both devices, not what the entries are.
    std::vector<ProfileValue> expected = AudioDeviceDefaults(2, device);
    for (const ProfileValue& value : expected) {
      if (value.isText) {
        std::string text;
        profile.ReadString(value.name, text);
        EXPECT_EQ(text, value.text) << value.name;
      } else {
        std::uint32_t number = 0;
        profile.ReadDword(value.name, number);
        EXPECT_EQ(number, value.number) << value.name;
      }
    }
  }
  for (const DeviceGroupControls* group : {&Controls().headset, &Controls().speakerphone}) {
    // With the hardware switched on, each group shows its integrated view and offers Override
    // unchecked. The checks below expect the reverse once it is off.
    EXPECT_TRUE(group->override.shown);
    EXPECT_FALSE(group->override.checked);
    EXPECT_TRUE(group->integratedView);
  }
  // Checked so that there is something to undo: switching the hardware off has to clear this box
  // as well as hide it.
  logic->OnClick(ConfigId::kOverride1, true);
  logic->OnClick(ConfigId::kUsingQb50, false);
  EXPECT_EQ(profile.GetAudioHardware(), 0u);
  for (int device : {1, 2}) {
    // Switching off does not bring back the devices chosen earlier; both directions are set to
    // none for both devices.
    EXPECT_EQ(profile.GetAudioInputDevice(device), "(None)");
    EXPECT_EQ(profile.GetAudioOutputDevice(device), "(None)");
  }
  for (const DeviceGroupControls* group : {&Controls().headset, &Controls().speakerphone}) {
    EXPECT_FALSE(group->override.shown);
    EXPECT_FALSE(group->override.checked);
    EXPECT_FALSE(group->integratedView);
    EXPECT_EQ(group->microphone.SelectedText(), "(None)");
    EXPECT_EQ(group->output.SelectedText(), "(None)");
  }
  // Kind 0 excludes nothing from the inputs any more.
  EXPECT_NE(Controls().headset.microphone.choices.FindExact("USB Audio CODEC"), -1);
}

TEST_F(ConfigurationLogic, OverrideOnAndOffForBothGroups) {
  profile.SetAudioHardware(2);
  // Both devices start with exactly the defaults of kind 2, which is why neither Override box is
  // checked on opening.
  WriteAudioDeviceDefaults(profile, 2, 1);
  WriteAudioDeviceDefaults(profile, 2, 2);
  Open();
  EXPECT_TRUE(Controls().headset.integratedView);
  EXPECT_FALSE(Controls().headset.override.checked);
  struct Row {
    int device;
    int overrideId;
  };
  for (const Row row : {Row{1, ConfigId::kOverride1}, Row{2, ConfigId::kOverride2}}) {
    const int other = row.device == 1 ? 2 : 1;
    // Values that differ from the defaults, so that the resets to 15 and 0 can be seen. They are
    // written after Open, straight into the profile.
    profile.SetAudioInputLevel(row.device, 60);
    profile.SetAudioInputChannel(row.device, 3);
    profile.SetAudioOutputChannel(1, 5);
    profile.SetAudioOutputChannel(2, 5);
    logic->OnClick(row.overrideId, true);
    // A reference into the live controls, not a copy, so the later checks in this round see what
    // the clicks change.
    const DeviceGroupControls& group = row.device == 1 ? Controls().headset : Controls().speakerphone;
    EXPECT_FALSE(group.integratedView);
    EXPECT_EQ(profile.GetAudioInputLevel(row.device), 15u);
    EXPECT_EQ(profile.GetAudioInputChannel(row.device), 0u);
    EXPECT_EQ(profile.GetAudioOutputChannel(1), 0u);
    // Overriding one group clears the output channels of both devices, not just its own.
    EXPECT_EQ(profile.GetAudioOutputChannel(2), 0u);
    // The kind's devices are excluded from the lists.
    EXPECT_EQ(group.microphone.SelectedText(), "(None)");
    // Moves the group off the hardware's own microphone, so that unchecking Override has to
    // restore it.
    logic->OnSelection(row.device == 1 ? ConfigId::kMicrophone1 : ConfigId::kMicrophone2,
                       group.microphone.choices.FindExact("Desk Microphone"));
    EXPECT_EQ(profile.GetAudioInputDevice(row.device), "Desk Microphone");
    // Unchecked with the other group integrated: the other device's output
    // channel becomes this device's number.
    profile.SetAudioOutputChannel(other, 5);
    logic->OnClick(row.overrideId, false);
    EXPECT_TRUE(group.integratedView);
    EXPECT_TRUE(IsExpectedInputDevice(profile, row.device));
    // In the first round device 1 returns to the integrated view, so device 2's channel goes from
    // 5 to 1; in the second round it is the other way round.
    EXPECT_EQ(profile.GetAudioOutputChannel(other), static_cast<std::uint32_t>(row.device));
  }
  // With the other group overridden, the unchecked device's output channel is 0.
  logic->OnClick(ConfigId::kOverride2, true);
  logic->OnClick(ConfigId::kOverride1, true);
  // Set only after both Override clicks, since each of them clears the channels and the reset to 0
  // would prove nothing.
  profile.SetAudioOutputChannel(1, 5);
  logic->OnClick(ConfigId::kOverride1, false);
  EXPECT_EQ(profile.GetAudioOutputChannel(1), 0u);
}

TEST_F(ConfigurationLogic, OpeningWithHardwareChecksOverrideForAnUnexpectedMicrophone) {
  profile.SetAudioHardware(2);
  WriteAudioDeviceDefaults(profile, 2, 1);
  // Device 1 has the microphone of its kind and device 2 another one. The box is worked out for
  // each device from its microphone, as the profile stores no separate flag here.
  profile.SetAudioInputDevice(2, "Desk Microphone");
  Open();
  EXPECT_TRUE(Controls().usingQb50.checked);
  EXPECT_FALSE(Controls().headset.override.checked);
  EXPECT_TRUE(Controls().headset.integratedView);
  EXPECT_TRUE(Controls().speakerphone.override.checked);
  EXPECT_FALSE(Controls().speakerphone.integratedView);
  EXPECT_EQ(Controls().speakerphone.microphone.SelectedText(), "Desk Microphone");
}

TEST_F(ConfigurationLogic, LockedControlsAreNeitherCheckedNorStored) {
  struct Row {
    bool editable;
    bool fixedServer;
    Strings locked;  // of serverAddress, port, scaling, others
    std::uint32_t storedScaling;
  };
  // Settings that are not editable lock all four groups. A fixed server locks only the address and
  // port, so the scaling typed below is stored as 7 in the second row and stays 100 in the first.
  for (const Row& row : {Row{false, false, {"server", "port", "scaling", "others"}, 100},
                         Row{true, true, {"server", "port"}, 7}}) {
    profile.SetSelectorScaling(100);
    Open(kConfigurationTemplateDesktop, [&](CConfigurationLogic& l) {
      l.SetSettingsEditable(row.editable);
      l.SetFixedServer(row.fixedServer);
    });
    const ConfigurationControls& c = Controls();
    const auto locked = [&](const char* name) {
      return std::find(row.locked.begin(), row.locked.end(), name) != row.locked.end();
    };
    EXPECT_EQ(c.serverAddress.enabled, !locked("server"));
    EXPECT_EQ(c.port.enabled, !locked("port"));
    EXPECT_EQ(c.selectorScaling.enabled, !locked("scaling"));
    for (const ControlFlags* other : std::initializer_list<const ControlFlags*>{
             &c.clientAddress, &c.graphicScheme, &c.selectorStyle, &c.maximizeWindow}) {
      EXPECT_EQ(other->enabled, !locked("others"));
    }
    // The window's and the audio choices stay open to the operator in both rows.
    EXPECT_TRUE(c.alwaysOnTop.enabled);
    EXPECT_TRUE(c.headset.microphone.enabled);
    // An empty server and port 99999 would be refused or warned about in open fields. OK still
    // ends the dialog, because locked fields are left out of its checks.
    logic->OnTextChanged(ConfigId::kServerAddress, "");
    logic->OnTextChanged(ConfigId::kPort, "99999");
    logic->OnTextChanged(ConfigId::kSelectorScaling, "7");
    logic->Ok();
    EXPECT_EQ(logic->GetResult(), Result::Ok);
    // A locked address is not sent to the name check either.
    EXPECT_TRUE(host.resolved.empty());
    EXPECT_EQ(profile.GetServerIPAddress(), "crossbar.example");
    EXPECT_EQ(profile.GetDataIpPort(), 1000u);
    EXPECT_EQ(profile.GetSelectorScaling(), row.storedScaling);
  }
}

TEST_F(ConfigurationLogic, TouchTemplateHidesThePanelsFixedChoicesAndStoresOnlyOverriddenLevels) {
  Open(kConfigurationTemplateTouch);
  const ConfigurationControls& c = Controls();
  for (const CheckControl* hidden :
       {&c.maximizeWindow, &c.alwaysOnTop, &c.touchScreen, &c.usingQb50, &c.domainAuthentication}) {
    EXPECT_FALSE(hidden->shown);
  }
  EXPECT_FALSE(c.keyboardShown);
  // Attached is not the same as shown: the touch template has its keyboard ready, but it appears
  // only when a text field gets the focus.
  EXPECT_TRUE(logic->KeyboardAttached());
  profile.SetAudioHardware(2);
  WriteAudioDeviceDefaults(profile, 2, 1);
  WriteAudioDeviceDefaults(profile, 2, 2);
  // Remembered before the sliders move, as the level that the integrated device must still have
  // after OK.
  const std::uint32_t integratedLevel = profile.GetAudioInputLevel(1);
  Open(kConfigurationTemplateTouch);
  // Only device 2 is overridden. Both sliders are then moved, so the checks can tell the stored 80
  // from the dropped 70.
  logic->OnClick(ConfigId::kOverride2, true);
  logic->OnSlider(ConfigId::kLevel1, 70, CConfigurationLogic::kSliderEndTrack);
  logic->OnSlider(ConfigId::kLevel2, 80, CConfigurationLogic::kSliderEndTrack);
  logic->Ok();
  EXPECT_EQ(profile.GetAudioInputLevel(1), integratedLevel);
  EXPECT_EQ(profile.GetAudioInputLevel(2), 80u);
}

TEST_F(ConfigurationLogic, TheKeyboardFollowsTheFocusOnlyWhenAttached) {
  Open(kConfigurationTemplateTouch);
  // One change of focus and what must follow. A target of 0 means that the keyboard has been taken
  // away from its field.
  struct Step {
    int focus;
    int target;  // -1: unchanged since the previous step
    bool shown;
  };
  // The address and port fields call the keyboard up. Scaling, selector style and the level slider
  // leave it as it was, target included, and the other controls in the list hide it. Each hiding
  // step follows one where the keyboard is shown, so that it has something to hide.
  const Step steps[] = {
      {ConfigId::kServerAddress, ConfigId::kServerAddress, true},
      {ConfigId::kSelectorScaling, -1, true},
      {ConfigId::kPort, ConfigId::kPort, true},
      {ConfigId::kSelectorStyle, -1, true},
      {ConfigId::kLevel1, -1, true},
      {ConfigId::kOutput1, 0, false},
      {ConfigId::kPort, ConfigId::kPort, true},
      {ConfigId::kOk, 0, false},
      {ConfigId::kServerAddress, ConfigId::kServerAddress, true},
      {ConfigId::kClientAddress, 0, false},
      {ConfigId::kPort, ConfigId::kPort, true},
      {ConfigId::kTouchScreen, 0, false},
      {ConfigId::kServerAddress, ConfigId::kServerAddress, true},
      {ConfigId::kCancel, 0, false},
  };
  int expected = -1;
  for (const Step& step : steps) {
    logic->OnFocus(step.focus);
    // An unchanged step keeps the target of the step before: after the port field, focus on the
    // style list still expects the port.
    if (step.target != -1) expected = step.target;
    EXPECT_EQ(keyboard.target, expected) << step.focus;
    EXPECT_EQ(Controls().keyboardShown, step.shown) << step.focus;
  }
  // Not editable (main window), or the desktop template: no keyboard.
  for (const int templateId : {kConfigurationTemplateTouch, kConfigurationTemplateDesktop}) {
    // A value that differs from the 0 of a hidden keyboard, so the check below shows that the
    // focus did not touch the keyboard at all.
    keyboard.target = -1;
    // Makes each case fail for one reason only: the touch template is opened locked, the desktop
    // template editable.
    Open(templateId, [&](CConfigurationLogic& l) { l.SetSettingsEditable(templateId != kConfigurationTemplateTouch); });
    EXPECT_FALSE(logic->KeyboardAttached());
    logic->OnFocus(ConfigId::kServerAddress);
    EXPECT_EQ(keyboard.target, -1);
    EXPECT_FALSE(Controls().keyboardShown);
  }
}

}  // namespace
}  // namespace orun
