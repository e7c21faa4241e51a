/*
 * Checks how a command-line option selects a panel model and how that model fills an empty profile
 * with its defaults. The model is process-wide, while the profile lives in the registry store,
 * which each test places in a temporary folder. The audio hardware kind stored in the profile
 * decides whether defaults are written: the same kind leaves the profile alone, another one
 * rewrites it.
 */
#include "deskset/PanelModel.h"

#include <gtest/gtest.h>

#include "client/LoginRequest.h"
#include "platform/File.h"
#include "platform/registry/CRegistryStore.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

class PanelModel : public ::testing::Test {
 protected:
  void SetUp() override { CProfileSettings::SelectProfile(""); }
  // The model set by one test would otherwise carry over to the next, and the desktop test expects
  // to start without a panel.
  void TearDown() override { SetPanelModel(kDesktopClientType); }
  test::CTempFolder m_temp;
};

std::uint32_t Dword(CProfileSettings& profile, const char* name) {
  // A recognisable starting value, so a failed read cannot pass for a stored zero.
  std::uint32_t value = 0xDEADBEEF;
  EXPECT_TRUE(profile.ReadDword(name, value)) << name;
  return value;
}

std::string Text(CProfileSettings& profile, const char* name) {
  std::string text = "<missing>";
  EXPECT_TRUE(profile.ReadString(name, text)) << name;
  return text;
}

// Takes each option through lookup, geometry and defaults. One row is spelled in capitals, since
// options are matched without regard to case.
TEST_F(PanelModel, EachOptionSetsItsCodeGeometryAndProfileDefaults) {
  struct Row {
    const char* option;
    std::uint8_t code;
    std::uint32_t kind;
    std::uint32_t scaling;
    ScreenGeometry screens;
  };
  const Row rows[] = {
      {"/qx20", 13, 1, 96, {1, 800, 600}},    {"/QX21", 15, 2, 96, {1, 800, 600}},
      {"/qx30", 14, 2, 96, {1, 800, 600}},    {"/qx22", 20, 2, 124, {2, 1024, 600}},
      {"/qx31", 21, 2, 124, {1, 1024, 600}},  {"/qx40", 22, 2, 124, {1, 1024, 600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    // Hides the fixture's folder for this round. Without it the second row of the same kind would
    // find its kind already stored, and no defaults would be written.
    test::CTempFolder fresh;  // a profile of its own
    const PanelModelInfo* model = FindPanelModelByOption(row.option);
    ASSERT_NE(model, nullptr);
    SetPanelModel(model->code);
    EXPECT_EQ(GetPanelModel(), row.code);
    EXPECT_TRUE(IsPanelModel());
    const ScreenGeometry geometry = GetScreenGeometry();
    EXPECT_EQ(geometry.screens, row.screens.screens);
    EXPECT_EQ(geometry.width, row.screens.width);
    EXPECT_EQ(geometry.height, row.screens.height);

    CProfileSettings profile;
    // Nothing is stored yet; that the same question is answered with yes further down is the work
    // of the defaults.
    EXPECT_FALSE(HasAudioHardware(profile));
    ASSERT_TRUE(ApplyPanelModelDefaults(profile));
    EXPECT_EQ(profile.GetAudioHardware(), row.kind);
    EXPECT_TRUE(HasAudioHardware(profile));
    EXPECT_EQ(profile.GetGraphicScheme(), "Large");
    EXPECT_EQ(profile.GetSelectorScaling(), row.scaling);
    EXPECT_TRUE(profile.GetMaximizeWindow());
    EXPECT_TRUE(profile.GetAlwaysOnTop());
    EXPECT_TRUE(profile.GetTouchScreen());
    // Kind 1 uses the Realtek names and kind 2 the USB codec. Both use channel 2 for the first
    // device and channel 1 for the second.
    const bool realtek = row.kind == 1;
    for (int device = 1; device <= 2; ++device) {
      SCOPED_TRACE(device);
      EXPECT_EQ(profile.GetAudioInputDevice(device), realtek ? "Realtek HD Audio Input" : "USB Audio CODEC");
      EXPECT_EQ(profile.GetAudioInputPin(device), realtek ? "Mic Volume" : "Microphone");
      EXPECT_EQ(profile.GetAudioInputLevel(device), 60u);
      EXPECT_EQ(profile.GetAudioInputChannel(device), device == 1 ? 2u : 1u);
      EXPECT_EQ(profile.GetAudioOutputDevice(device),
                realtek ? "DirectSound: Realtek HD Audio output" : "DirectSound: USB Audio CODEC");
      EXPECT_EQ(profile.GetAudioOutputChannel(device), device == 1 ? 2u : 1u);
      EXPECT_TRUE(IsExpectedInputDevice(profile, device));
    }
    // Only the two-screen model places its windows, at (0, 0) included.
    std::uint32_t left = 0;
    // Reads the raw value to learn whether it exists, because a stored position of 0 would look
    // the same as none.
    EXPECT_EQ(profile.ReadDword("MainWindowPositionLeft", left), row.code == 20);
    if (row.code == 20) {
      EXPECT_EQ(profile.GetWindowPosition("Main"), (WindowRect{0, 0, 1023, 799}));
      // The edges are inclusive: the first window ends at 1023, and the second runs from 1024 to
      // 1024 + 1024 - 1 = 2047.
      EXPECT_EQ(profile.GetWindowPosition("SplitScreen"), (WindowRect{1024, 0, 2047, 799}));
    }
  }
}

TEST_F(PanelModel, DefaultsAreWrittenInTheirOrder) {
  // The second argument is the kind the profile already holds. Model 20 is of kind 2, so 0 yields
  // the full list.
  const std::vector<ProfileValue> values = PanelModelDefaults(*FindPanelModel(20), 0);
  std::vector<std::string> names;
  for (const ProfileValue& value : values) names.push_back(value.name);
  const std::vector<std::string> expected = {
      "AudioHardware", "GraphicScheme",
      "MainWindowPositionLeft", "MainWindowPositionTop", "MainWindowPositionRight", "MainWindowPositionBottom",
      "SplitScreenWindowPositionLeft", "SplitScreenWindowPositionTop", "SplitScreenWindowPositionRight",
      "SplitScreenWindowPositionBottom",
      "SelectorScaling", "MaximizeWindow", "AlwaysOnTop", "TouchScreen",
      "AudioInputDevice", "AudioInputPin", "AudioInputLevel", "AudioInputChannel1", "AudioOutputDevice",
      "AudioOutputChannel1",
      "AudioInputDevice2", "AudioInputPin2", "AudioInputLevel2", "AudioInputChannel2", "AudioOutputDevice2",
      "AudioOutputChannel2"};
  EXPECT_EQ(names, expected);
  // A profile that holds the model's kind already is left alone.
  EXPECT_TRUE(PanelModelDefaults(*FindPanelModel(20), 2).empty());
  // Model 13 is of kind 1, so a stored 2 counts as different. Its list is the 26 names above
  // without the eight window positions.
  EXPECT_EQ(PanelModelDefaults(*FindPanelModel(13), 2).size(), 18u);
}

// Starts twice with the same kind and once with another. The operator's changes must survive the
// repeat but are overwritten when the hardware kind changes from 1 to 2.
TEST_F(PanelModel, ASecondStartWritesNothingAndAnotherKindRewritesEverything) {
  SetPanelModel(FindPanelModelByOption("/qx20")->code);
  CProfileSettings profile;
  ASSERT_TRUE(ApplyPanelModelDefaults(profile));
  // The operator's own choices afterwards.
  profile.SetGraphicScheme("Small");
  profile.SetAudioInputLevel(1, 33);
  // Taken after the operator's changes, so an equal stamp later means that the second start did
  // not touch the file.
  const auto stamp = GetFileStamp(CRegistryStore(RegistryRoot::Machine).FilePath());
  // Two missing stamps would compare equal and prove nothing.
  ASSERT_TRUE(stamp.has_value());

  EXPECT_FALSE(ApplyPanelModelDefaults(profile));
  EXPECT_EQ(GetFileStamp(CRegistryStore(RegistryRoot::Machine).FilePath()), stamp);
  EXPECT_EQ(Text(profile, "GraphicScheme"), "Small");
  EXPECT_EQ(Dword(profile, "AudioInputLevel"), 33u);

  SetPanelModel(FindPanelModelByOption("/qx21")->code);
  ASSERT_TRUE(ApplyPanelModelDefaults(profile));
  EXPECT_EQ(profile.GetAudioHardware(), 2u);
  EXPECT_EQ(Text(profile, "GraphicScheme"), "Large");
  EXPECT_EQ(Dword(profile, "AudioInputLevel"), 60u);
  EXPECT_EQ(profile.GetAudioInputDevice(1), "USB Audio CODEC");
  EXPECT_EQ(profile.GetAudioOutputDevice(2), "DirectSound: USB Audio CODEC");
}

// Without a panel option the model is the desktop type, which has no screens of its own and gets
// no defaults. Its code still matters, since the login request announces it as client type 10.
TEST_F(PanelModel, ADesktopIsNoPanelWritesNothingAndAnnouncesTen) {
  EXPECT_EQ(GetPanelModel(), kDesktopClientType);
  EXPECT_FALSE(IsPanelModel());
  EXPECT_EQ(GetScreenGeometry().screens, 0);
  EXPECT_EQ(FindPanelModelByOption("/qx23"), nullptr);
  // The beginning of a valid option is not enough; the whole text has to match.
  EXPECT_EQ(FindPanelModelByOption("/qx2"), nullptr);
  CProfileSettings profile;
  EXPECT_FALSE(ApplyPanelModelDefaults(profile));
  std::uint32_t kind = 0;
  EXPECT_FALSE(profile.ReadDword("GraphicScheme", kind));
  LoginRequestPayload request{};
  ASSERT_TRUE(BuildLoginRequest(GetPanelModel(), "desk", "pw", false, 0, request));
  EXPECT_EQ(request.clientType, 10);
}

// Kind 0 writes entries for both devices instead of leaving them out. The second part shows that
// the expected input is judged for each device on its own.
TEST_F(PanelModel, NoHardwareMeansTheNoneDevicesAndNoExpectedInput) {
  CProfileSettings profile;
  for (int device = 1; device <= 2; ++device) WriteAudioDeviceDefaults(profile, 0, device);
  for (int device = 1; device <= 2; ++device) {
    SCOPED_TRACE(device);
    EXPECT_EQ(profile.GetAudioInputDevice(device), "(None)");
    // Read by name, so that a missing entry is told apart from one stored empty. The first
    // device's pin has no number in its name, the second's ends in 2.
    EXPECT_EQ(Text(profile, device == 1 ? "AudioInputPin" : "AudioInputPin2"), "");
    EXPECT_EQ(profile.GetAudioInputLevel(device), 15u);
    EXPECT_EQ(profile.GetAudioInputChannel(device), 0u);
    EXPECT_EQ(profile.GetAudioOutputDevice(device), "(None)");
    EXPECT_EQ(profile.GetAudioOutputChannel(device), 0u);
    EXPECT_FALSE(IsExpectedInputDevice(profile, device));
  }
  // A kind-2 panel whose headset was overridden keeps its speakerphone.
  profile.SetAudioHardware(2);
  WriteAudioDeviceDefaults(profile, 2, 2);
  // Replaces the first device's input alone; the second still has the name that kind 2 wrote for
  // it.
  profile.SetAudioInputDevice(1, "Some Headset");
  EXPECT_FALSE(IsExpectedInputDevice(profile, 1));
  EXPECT_TRUE(IsExpectedInputDevice(profile, 2));
}

}  // namespace
}  // namespace orun
