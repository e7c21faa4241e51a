/*
 * Exercises CProfileSettings against a registry kept in a temporary folder, reading the same
 * values back both through its getters and straight from the registry files. Checking both sides
 * shows what a getter's return value hides: whether a default was written back, and whether a
 * value went to the machine-wide or the per-user root. Every test starts with the profile choice
 * reset by the fixture, because that choice is static and outlives any one settings object. The
 * payload key is shared in the same way, so the test that changes it puts the built-in one back.
 */
#include "client/CProfileSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "common/codec/PayloadKeySetting.h"
#include "platform/File.h"
#include "platform/registry/CRegistryKey.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/Unprivileged.h"

namespace orun {
namespace {

constexpr const char* kDefaultKey = "Software\\Pelliton\\Deskset\\Default";

// Reads the registry directly, so a default supplied by a getter can't pass for a stored value.
// The && stops at a key that doesn't open, which makes a missing key count the same as a missing
// value.
bool PresentIn(RegistryRoot root, const char* name, const char* key = kDefaultKey) {
  CRegistryKey k;
  RegistryValue value;
  return k.Open(root, key) && k.QueryValue(name, value) == RegistryResult::Ok;
}

// Two empty optionals compare equal, so matching stamps prove something only once the file exists.
// Callers write to a root before taking its first stamp.
std::optional<FileStamp> StampOf(RegistryRoot root) { return GetFileStamp(CRegistryStore(root).FilePath()); }

class ProfileSettings : public ::testing::Test {
 protected:
  // Members are constructed before SetUp runs, so m_temp is already in place when the profile is
  // selected.
  void SetUp() override { CProfileSettings::SelectProfile(""); }
  test::CTempFolder m_temp;
};

TEST_F(ProfileSettings, MissingValuesReadAsTheirDefaultsAndOnlySomeAreStored) {
  CProfileSettings settings;
  EXPECT_EQ(settings.GetServerIPAddress(), "");
  EXPECT_EQ(settings.GetServerIPAddressValue(), 0u);
  EXPECT_EQ(settings.GetDataIpPort(), 1000u);
  EXPECT_EQ(settings.GetSecondaryServerIpAddress(), "");
  EXPECT_EQ(settings.GetSecondaryServerIpPort(), 1000u);
  EXPECT_EQ(settings.GetClientIPAddress(), "");
  // Both strings start non-empty so that a call leaving its output arguments untouched would fail
  // the checks below.
  std::string name = "x";
  std::string password = "x";
  settings.GetLoginCredentials(name, password);
  EXPECT_EQ(name, "");
  EXPECT_EQ(password, "");
  EXPECT_FALSE(settings.GetAutomaticLogin());
  EXPECT_FALSE(settings.GetUseDomainAuthentication());
  for (int selection : {1, 2}) {
    EXPECT_EQ(settings.GetAudioInputDevice(selection), "");
    EXPECT_EQ(settings.GetAudioInputPin(selection), "Microphone");
    EXPECT_EQ(settings.GetAudioInputChannel(selection), 0u);
    EXPECT_EQ(settings.GetAudioInputLevel(selection), 15u);
    EXPECT_EQ(settings.GetAudioOutputDevice(selection), "");
    EXPECT_EQ(settings.GetAudioOutputChannel(selection), 0u);
  }
  EXPECT_EQ(settings.GetAudioOutputVolume(), 0);
  EXPECT_EQ(settings.GetAudioHardware(), 0u);
  EXPECT_FALSE(settings.GetDisplayStatusWindow());
  EXPECT_TRUE(settings.GetAlwaysOnTop());
  EXPECT_FALSE(settings.GetMaximizeWindow());
  EXPECT_FALSE(settings.GetTouchScreen());
  EXPECT_EQ(settings.GetGraphicScheme(), "");
  EXPECT_EQ(settings.GetSelectorStyle(), "");
  EXPECT_EQ(settings.GetSelectorScaling(), 100u);
  EXPECT_EQ(settings.GetWindowPosition("Main"), WindowRect{});
  // Written back: DataIpPort, AudioHardware, SelectorScaling; nothing else.
  for (const char* stored : {"DataIpPort", "AudioHardware", "SelectorScaling"}) {
    EXPECT_TRUE(PresentIn(RegistryRoot::Machine, stored)) << stored;
  }
  // These getters returned defaults above too, 15 for the input level for example, yet reading
  // them must leave the registry without an entry.
  for (const char* missing : {"SecondaryServerIpPort", "AudioInputLevel", "AlwaysOnTop", "AudioOutputVolume"}) {
    EXPECT_FALSE(PresentIn(RegistryRoot::Machine, missing)) << missing;
  }
}

TEST_F(ProfileSettings, StoredValuesReadBackWithTheirRules) {
  CProfileSettings settings;
  // The first octet sits in the low byte: 0x0200000A holds 0x0A, 0, 0, 0x02 from low to high,
  // which reads as 10.0.0.2.
  ASSERT_TRUE(settings.SetServerIPAddressValue(0x0200000A));
  EXPECT_EQ(settings.GetServerIPAddress(), "10.0.0.2");
  // A host name is kept as text but has no numeric form, so the numeric getter answers 0xFFFFFFFF.
  ASSERT_TRUE(settings.SetServerIPAddress("crossbar.local"));
  EXPECT_EQ(settings.GetServerIPAddressValue(), 0xFFFFFFFFu);
  ASSERT_TRUE(settings.SetServerIPAddressValue(0));
  EXPECT_EQ(settings.GetServerIPAddress(), "");
  ASSERT_TRUE(settings.SetSecondaryServerIpAddressValue(0x0300000A));
  EXPECT_EQ(settings.GetSecondaryServerIpAddressValue(), 0x0300000Au);
  // A stored level of 0 reads as the default 15, while 9 comes back unchanged.
  ASSERT_TRUE(settings.SetAudioInputLevel(2, 0));
  EXPECT_EQ(settings.GetAudioInputLevel(2), 15u);
  ASSERT_TRUE(settings.SetAudioInputLevel(1, 9));
  EXPECT_EQ(settings.GetAudioInputLevel(1), 9u);
  // Trailing blanks are gone on reading, and selection 1 stays empty because each selection has
  // its own value.
  ASSERT_TRUE(settings.SetAudioInputDevice(2, "USB Speakerphone   "));
  EXPECT_EQ(settings.GetAudioInputDevice(2), "USB Speakerphone");
  EXPECT_EQ(settings.GetAudioInputDevice(1), "");
  // The volume is stored as its magnitude and negated on reading: -1500 is held as 1500 and comes
  // back as -1500.
  ASSERT_TRUE(settings.SetAudioOutputVolume(-1500));
  std::uint32_t stored = 0;
  ASSERT_TRUE(settings.ReadDword("AudioOutputVolume", stored));
  EXPECT_EQ(stored, 1500u);
  EXPECT_EQ(settings.GetAudioOutputVolume(), -1500);
  ASSERT_TRUE(settings.SetAlwaysOnTop(false));
  EXPECT_FALSE(settings.GetAlwaysOnTop());
  // A zero edge equals what a missing one reads as, so only the non-zero edges need an entry: Left
  // is stored as -20 and Right is absent, yet the whole rectangle reads back the same.
  ASSERT_TRUE(settings.SetWindowPosition("ClientSelectorAssignment", {-20, 10, 0, 0}));
  EXPECT_EQ(settings.GetWindowPosition("ClientSelectorAssignment"), (WindowRect{-20, 10, 0, 0}));
  EXPECT_TRUE(PresentIn(RegistryRoot::Machine, "ClientSelectorAssignmentWindowPositionLeft"));
  EXPECT_FALSE(PresentIn(RegistryRoot::Machine, "ClientSelectorAssignmentWindowPositionRight"));
  ASSERT_TRUE(settings.SetWindowPosition("Main", {1, 2, 3, 4}));
  // A fresh object must see the rectangle, which shows it came from the registry and not from
  // state held in the first object.
  EXPECT_EQ(CProfileSettings().GetWindowPosition("Main"), (WindowRect{1, 2, 3, 4}));
}

TEST_F(ProfileSettings, SettingAValueToWhatItHoldsWritesNothing) {
  CProfileSettings settings;
  ASSERT_TRUE(settings.SetClientIPAddress("10.0.0.7"));
  ASSERT_TRUE(settings.SetLoginCredentials("op1", "pw"));
  EXPECT_EQ(settings.GetDataIpPort(), 1000u);  // stored the first time
  // The stamps are taken only after every value has been written once, including the port default
  // that its getter stores. From here on, any write would change a stamp.
  const auto machine = StampOf(RegistryRoot::Machine);
  const auto user = StampOf(RegistryRoot::User);
  EXPECT_TRUE(settings.SetClientIPAddress("10.0.0.7"));
  EXPECT_TRUE(settings.SetLoginCredentials("op1", "pw"));
  EXPECT_EQ(settings.GetDataIpPort(), 1000u);
  EXPECT_TRUE(settings.SetDataIpPort(1000));
  EXPECT_EQ(StampOf(RegistryRoot::Machine), machine);
  EXPECT_EQ(StampOf(RegistryRoot::User), user);
}

TEST_F(ProfileSettings, PasswordIsKeptPerUserOnlyAndNeverTraced) {
  const std::string secret = "op-pa55word-xyz";
  // Capture starts before the settings object exists, so tracing from its construction is searched
  // as well.
  test::CTraceCapture trace;
  CProfileSettings settings;
  ASSERT_TRUE(settings.SetLoginCredentials("operator", secret));
  std::string name;
  std::string password;
  CProfileSettings().GetLoginCredentials(name, password);
  EXPECT_EQ(name, "operator");
  EXPECT_EQ(password, secret);
  EXPECT_TRUE(PresentIn(RegistryRoot::Machine, "UserName"));
  EXPECT_FALSE(PresentIn(RegistryRoot::Machine, "Password"));
  EXPECT_TRUE(PresentIn(RegistryRoot::User, "Password"));
  // Searches the whole machine-wide file, which would also find the password under another value
  // name.
  EXPECT_EQ(ReadWholeFile(CRegistryStore(RegistryRoot::Machine).FilePath()).value().find(secret), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(CRegistryStore(RegistryRoot::User).FilePath().c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(trace.All().find(secret), std::string::npos);
}

TEST_F(ProfileSettings, ProfileFromTheCommandLineIsRememberedAndDefaultStaysUnnamed) {
  CProfileSettings::SelectProfile("Studio");
  EXPECT_EQ(CProfileSettings::GetProfileName(), "Studio");
  ASSERT_TRUE(CProfileSettings().SetDataIpPort(2000));
  EXPECT_TRUE(PresentIn(RegistryRoot::Machine, "DataIpPort", "Software\\Pelliton\\Deskset\\Studio"));
  // An empty name falls back to the remembered profile, so leaving the default one takes an
  // explicit "Default", which is then reported as an empty name.
  CProfileSettings::SelectProfile("");
  EXPECT_EQ(CProfileSettings::GetProfileName(), "Studio");  // stored in "Profile"
  EXPECT_EQ(CProfileSettings().GetDataIpPort(), 2000u);
  CProfileSettings::SelectProfile("Default");
  EXPECT_EQ(CProfileSettings::GetProfileName(), "");
  // Each profile has its own key, so the 2000 saved under Studio is not seen here. This read also
  // stores the 1000 that the next check looks for.
  EXPECT_EQ(CProfileSettings().GetDataIpPort(), 1000u);
  EXPECT_TRUE(PresentIn(RegistryRoot::Machine, "DataIpPort", kDefaultKey));
}

// A user who may not write the machine-wide root: everything is read from and
// written to the per-user copy, except a value present only machine-wide.
TEST_F(ProfileSettings, ReadOnlyMachineRootSendsEverythingToThePerUserCopy) {
  {
    CRegistryKey machine;
    ASSERT_TRUE(machine.Create(RegistryRoot::Machine, kDefaultKey));
    ASSERT_TRUE(machine.SetString("ServerIPAddress", "10.0.0.1"));
    ASSERT_TRUE(machine.SetDword("SelectorScaling", 150));
  }
  // Mode bits don't hold back a privileged user, so the checks must run through
  // RunWithoutPrivileges for 0555 to have any effect. The machine values have to be written before
  // this point.
  ASSERT_EQ(chmod((m_temp / "system").c_str(), 0555), 0);
  const bool passed = test::RunWithoutPrivileges(m_temp.Path(), {m_temp / "user"}, [] {
    CProfileSettings settings;
    EXPECT_EQ(settings.GetServerIPAddress(), "10.0.0.1");
    EXPECT_EQ(settings.GetSelectorScaling(), 150u);
    EXPECT_TRUE(settings.SetServerIPAddress("10.0.0.9"));
    EXPECT_EQ(settings.GetServerIPAddress(), "10.0.0.9");
    EXPECT_EQ(settings.GetDataIpPort(), 1000u);
    EXPECT_TRUE(PresentIn(RegistryRoot::User, "ServerIPAddress"));
    EXPECT_TRUE(PresentIn(RegistryRoot::User, "DataIpPort"));
    // Reading a value found machine-wide doesn't copy it: 150 was returned without a per-user
    // entry being made.
    EXPECT_FALSE(PresentIn(RegistryRoot::User, "SelectorScaling"));
    EXPECT_FALSE(PresentIn(RegistryRoot::Machine, "DataIpPort"));
  });
  // Restored before the result is checked, since entries can't be removed from a folder without
  // write permission.
  chmod((m_temp / "system").c_str(), 0755);
  EXPECT_TRUE(passed);
}

// The user-interface and connection threads share the global object.
TEST_F(ProfileSettings, KeySettingsComeFromThePerUserCopyOnlyAndAreCheckedWhole) {
  const std::string key(64, 'b');
  // Takes a RegistryValue so that a test can store the wrong type on purpose. An ASSERT inside
  // leaves only the lambda, not the test.
  auto store = [&](RegistryRoot root, const char* name, const RegistryValue& value) {
    CRegistryKey k;
    ASSERT_TRUE(k.Create(root, kDefaultKey));
    ASSERT_TRUE(k.SetValue(name, value));
  };
  CProfileSettings settings;
  std::string error;
  // The machine-wide copy is readable by everyone: a key there is not used.
  store(RegistryRoot::Machine, "AudioPayloadKey", RegistryValue::String(key));
  ASSERT_TRUE(settings.ApplyKeySettings(error)) << error;
  EXPECT_EQ(DefaultPayloadKey(), BuiltInPayloadKey());

  store(RegistryRoot::User, "AudioPayloadKey", RegistryValue::String(key));
  ASSERT_TRUE(settings.ApplyKeySettings(error)) << error;
  PayloadKey expected;
  // Two hex digits make one byte, so 64 times 'b' gives a key filled with 0xbb.
  expected.fill(0xbb);
  EXPECT_EQ(DefaultPayloadKey(), expected);
  struct stat st {};
  ASSERT_EQ(stat(CRegistryStore(RegistryRoot::User).FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Refused for its type, before its content matters. One unusable setting fails the whole call,
  // even with a valid AudioPayloadKey stored beside it.
  store(RegistryRoot::User, "DomainLoginKeyTable", RegistryValue::Binary(std::string(16, 'k')));
  EXPECT_FALSE(settings.ApplyKeySettings(error));
  EXPECT_EQ(error, "The setting DomainLoginKeyTable cannot be used: it is not stored as text");
  EXPECT_EQ(DefaultPayloadKey(), expected) << "unchanged by a refused load";
  // The default key belongs to the process, not to the settings object, so it would otherwise
  // carry over into later tests.
  RestoreBuiltInPayloadKey();
}

TEST_F(ProfileSettings, TwoThreadsShareOneObject) {
  CProfileSettings shared;
  // The two threads write different values under the same key, so an update lost between them
  // would show up in the final reads.
  std::thread connection([&] {
    for (std::uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(shared.SetDataIpPort(3000 + i));
  });
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(shared.SetSelectorScaling(100 + i));
  // Joining first guarantees that both loops have finished, so the last round, i = 19, decides the
  // results: 3000 + 19 and 100 + 19.
  connection.join();
  EXPECT_EQ(shared.GetDataIpPort(), 3019u);
  EXPECT_EQ(shared.GetSelectorScaling(), 119u);
}

}  // namespace
}  // namespace orun
