/*
 * Loads the input and output device lists from a fake sound server straight into bare controls,
 * without opening the dialog's logic. Each test first sets the fake's devices and the profile,
 * then calls a load function and compares names, selection, references or trace lines. A load
 * replaces what the control held before, which is why the tables can reuse the same controls for
 * every row.
 */
#include "deskset/ConfigurationDeviceLists.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "deskset/tests/ConfigurationFixture.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using Strings = std::vector<std::string>;

// These controls belong to the test and are not those of the fixture's logic, which stays unmade
// here because no test calls Open().
class DeviceLists : public test::ConfigurationFixture {
 protected:
  DeviceChoiceControl microphone;
  DeviceChoiceControl connector;
  DeviceChoiceControl output;
};

// Kind 1 drops both Realtek inputs, whatever their case and ending. Kind 2 also drops "USB Audio
// CODEC" in either case but keeps "USB Audio CODEC 2", so that exclusion matches the whole name
// only. Kind 7 gives the same lists as kind 0.
TEST_F(DeviceLists, ExclusionsOfEachHardwareKindIgnoreCaseAndStarMeansPrefix) {
  // The blank name of c7 is left out for every kind, and "Zed Mic  " is listed without its
  // trailing spaces. Names that differ only in case, such as c3 and c4, both stay when they are
  // not excluded.
  devices.capture = {{"c1", "Realtek HD Audio Input"}, {"c2", "realtek hd mic 2"}, {"c3", "USB Audio CODEC"},
                     {"c4", "usb audio codec"},       {"c5", "USB Audio CODEC 2"}, {"c6", "Headset Microphone"},
                     {"c7", "   "},                   {"c8", "Zed Mic  "}};
  // The first three outputs are missing from every row's expected list, so their exclusion does
  // not depend on the hardware kind.
  devices.render = {{"r1", "Default Device"}, {"r2", "cyberlink out"},   {"r3", "Sonic Focus"},
                    {"r4", "Realtek HD Audio output"}, {"r5", "USB Audio CODEC"}, {"r6", "Desk Speaker"}};
  struct Row {
    std::uint32_t kind;
    Strings inputs;
    Strings outputs;
  };
  const Row rows[] = {
      {0,
       {"(None)", "Headset Microphone", "Realtek HD Audio Input", "realtek hd mic 2", "USB Audio CODEC",
        "usb audio codec", "USB Audio CODEC 2", "Zed Mic"},
       {"(None)", "Desk Speaker", "Realtek HD Audio output", "USB Audio CODEC"}},
      {1,
       {"(None)", "Headset Microphone", "USB Audio CODEC", "usb audio codec", "USB Audio CODEC 2", "Zed Mic"},
       {"(None)", "Desk Speaker", "USB Audio CODEC"}},
      {2, {"(None)", "Headset Microphone", "USB Audio CODEC 2", "Zed Mic"}, {"(None)", "Desk Speaker"}},
      {7,
       {"(None)", "Headset Microphone", "Realtek HD Audio Input", "realtek hd mic 2", "USB Audio CODEC",
        "usb audio codec", "USB Audio CODEC 2", "Zed Mic"},
       {"(None)", "Desk Speaker", "Realtek HD Audio output", "USB Audio CODEC"}},
  };
  for (const Row& row : rows) {
    profile.SetAudioHardware(row.kind);
    LoadInputDeviceList(devices, profile, 1, microphone, connector);
    LoadOutputDeviceList(devices, profile, 1, output);
    EXPECT_EQ(test::Names(microphone), row.inputs) << "kind " << row.kind;
    EXPECT_EQ(test::Names(output), row.outputs) << "kind " << row.kind;
    // The load also takes the connector control, which must stay empty for each of these kinds.
    EXPECT_TRUE(connector.choices.Items().empty());
  }
}

// "DirectSound: " is 13 characters long. With "DirectSound: Headset Earphone" stored for device 2,
// the whole name matches nothing, but the rest after 13 characters is "Headset Earphone", which
// leaves the list. "desk speaker" removes nothing, because this comparison heeds case, unlike the
// hardware exclusions.
TEST_F(DeviceLists, TheOtherDevicesOutputLeavesTheListAlsoWithoutItsFirst13Characters) {
  devices.render = {{"r1", "Headset Earphone"}, {"r2", "Desk Speaker"}, {"r3", "Short"}, {"r4", "DirectSound: Short"}};
  struct Row {
    const char* otherOutput;
    Strings expected;
  };
  const Row rows[] = {
      {"(None)", {"(None)", "Desk Speaker", "DirectSound: Short", "Headset Earphone", "Short"}},
      {"Desk Speaker", {"(None)", "DirectSound: Short", "Headset Earphone", "Short"}},
      {"DirectSound: Headset Earphone", {"(None)", "Desk Speaker", "DirectSound: Short", "Short"}},
      // Both the whole name and the name less "DirectSound: ".
      {"DirectSound: Short", {"(None)", "Desk Speaker", "Headset Earphone"}},
      // 13 characters or fewer: no second removal.
      {"Short", {"(None)", "Desk Speaker", "DirectSound: Short", "Headset Earphone"}},
      {"desk speaker", {"(None)", "Desk Speaker", "DirectSound: Short", "Headset Earphone", "Short"}},
  };
  for (const Row& row : rows) {
    // The list is loaded for device 1, so the name to remove is the one stored for device 2. Each
    // row overwrites the one before.
    profile.SetAudioOutputDevice(2, row.otherOutput);
    LoadOutputDeviceList(devices, profile, 1, output);
    EXPECT_EQ(test::Names(output), row.expected) << row.otherOutput;
  }
}

TEST_F(DeviceLists, SelectsTheStoredDeviceElseNoneAndKeepsEachReference) {
  profile.SetAudioInputDevice(1, "Desk Microphone");
  LoadInputDeviceList(devices, profile, 1, microphone, connector);
  EXPECT_EQ(microphone.SelectedText(), "Desk Microphone");
  // The fake reports "mic.a" first, but "Desk Microphone" sorts ahead of "Headset Microphone".
  // Checking the reference at the selected index shows that it moved together with its name.
  EXPECT_EQ(microphone.choices.Items()[static_cast<std::size_t>(microphone.selection)].reference, "mic.b");
  profile.SetAudioInputDevice(1, "Gone Microphone");
  LoadInputDeviceList(devices, profile, 1, microphone, connector);
  // A stored name that is no longer among the devices selects index 0, the "(None)" entry, and not
  // -1.
  EXPECT_EQ(microphone.selection, 0);
  EXPECT_EQ(microphone.SelectedText(), "(None)");
}

TEST_F(DeviceLists, TracesEachDeviceAndAFailureLeavesNoneAloneUnselected) {
  {
    test::CTraceCapture trace;
    LoadInputDeviceList(devices, profile, 1, microphone, connector);
    // The traced numbers follow the server's order and not the sorted list: the headset is 0 here
    // although it is shown after the desk microphone.
    EXPECT_EQ(trace.Count("    0:  Headset Microphone"), 1);
    EXPECT_EQ(trace.Count("    1:  Desk Microphone"), 1);
  }
  struct Row {
    int connectError;
    int listError;
    const char* trace;
  };
  // A failed connection and a failed listing each have their own trace line. Both error fields are
  // set in every round, so the second row also clears the first row's connection error.
  for (const Row& row : {Row{-ECONNREFUSED, 0, "CConfigurationDlg::LoadOutputDeviceList: CoCreateInstance() failed"},
                         Row{0, -EIO, "CConfigurationDlg::LoadOutputDeviceList: EnumAudioEndpoints() failed"}}) {
    devices.connectError = row.connectError;
    devices.listError = row.listError;
    test::CTraceCapture trace;
    LoadOutputDeviceList(devices, profile, 1, output);
    EXPECT_EQ(test::Names(output), Strings{"(None)"});
    // -1 means that nothing is selected, which differs from index 0, where "(None)" itself is the
    // choice.
    EXPECT_EQ(output.selection, -1);
    EXPECT_EQ(trace.Count(row.trace), 1) << row.trace;
  }
}

// The second device's name cannot be read, so the load stops there and "Desk Microphone" is never
// reached. What was already added stays: "Realtek HD Audio Input" is listed although kind 1 would
// exclude it, and it is not selected although the profile names it.
TEST_F(DeviceLists, AnUnreadableNameEndsTheListWithoutExclusionsOrSelection) {
  profile.SetAudioHardware(1);
  profile.SetAudioInputDevice(1, "Realtek HD Audio Input");
  devices.capture = {{"c1", "Realtek HD Audio Input"}, {"c2", "Broken", false}, {"c3", "Desk Microphone"}};
  LoadInputDeviceList(devices, profile, 1, microphone, connector);
  EXPECT_EQ(test::Names(microphone), (Strings{"(None)", "Realtek HD Audio Input"}));
  EXPECT_EQ(microphone.selection, -1);
}

}  // namespace
}  // namespace orun
