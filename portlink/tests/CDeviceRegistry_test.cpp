/*
 * Checks the device registry against raw stored values: a row puts values into the roots, the
 * profile is set up as at start-up, and the accessors then run while the stored values are looked
 * at directly. This shows both what a getter returns and what it writes, moves or deletes on the
 * way. Rows share no state, since each has its own temporary folder. A last test covers profile
 * names that are refused, and what remains chosen afterwards.
 */
#include "portlink/CDeviceRegistry.h"

#include <gtest/gtest.h>

#include <functional>

#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/RegistryTestSupport.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

using test::KeyExists;
using test::PortlinkKey;
using test::PutValue;
using test::StoredValue;

// The machine-wide root holds the settings in these tests; the per-user root holds only the
// passwords.
constexpr RegistryRoot kMachine = RegistryRoot::Machine;
constexpr RegistryRoot kUser = RegistryRoot::User;

RegistryValue Text(std::string text) { return RegistryValue::String(std::move(text)); }
RegistryValue Number(std::uint32_t value) { return RegistryValue::Dword(value); }

// The settings' rules, one row per situation, each on fresh roots where the
// machine-wide root is writable (so it holds the settings).
TEST(DeviceRegistry, SettingsKeepTheirDefaultsMigrationsAndWriteRules) {
  const std::string dflt = PortlinkKey("Default");
  // A device's key lies below the profile's and is named by its number in three digits, so device
  // 7 has "007".
  const std::string dev0 = PortlinkKey("Default", "000");
  const struct {
    const char* what;
    const char* profile;
    std::function<void()> setup;  // values put raw before the accessor runs
    std::function<void()> check;
  } rows[] = {
      {"fresh installation: DataIpPort written, SecondaryServerIpPort not, Profile Default", "", [] {},
       [&] {
         // This number, written as -1 in other rows, addresses the profile's own key instead of a
         // device's.
         CDeviceRegistry global(CDeviceRegistry::kProfileKey);
         // Reading DataIpPort stores its default, so this must come before the look at the stored
         // value; reading the secondary port stores nothing.
         EXPECT_EQ(global.GetDataIpPort(), 1000u);
         EXPECT_EQ(global.GetSecondaryServerIpPort(), 1000u);
         EXPECT_EQ(StoredValue(kMachine, dflt, "DataIpPort"), Number(1000));
         EXPECT_EQ(StoredValue(kMachine, dflt, "SecondaryServerIpPort"), std::nullopt);
         EXPECT_EQ(StoredValue(kMachine, RegistryProgramKeyPath("Portlink"), "Profile"), Text("Default"));
         // The default profile is "Default" in the registry but an empty name to the program.
         EXPECT_EQ(GetProfileName(), "");
         EXPECT_EQ(global.GetServerIPAddressValue(), 0u);
         EXPECT_EQ(CDeviceRegistry(0).GetUserName(), "");
         EXPECT_EQ(CDeviceRegistry(0).GetAudioInputLevel(1), 15u);
       }},
      {"AudioInputPin is taken over into AudioInputConnector and deleted", "",
       [&] { ASSERT_TRUE(PutValue(kMachine, dev0, "AudioInputPin", Text("Line In 2"))); },
       [&] {
         // The first read moves the old value to its new name. The read at the end finds only the
         // new one, which shows that the move lost nothing.
         EXPECT_EQ(CDeviceRegistry(0).GetAudioInputConnector(1), "Line In 2");
         EXPECT_EQ(StoredValue(kMachine, dev0, "AudioInputConnector"), Text("Line In 2"));
         EXPECT_EQ(StoredValue(kMachine, dev0, "AudioInputPin"), std::nullopt);
         EXPECT_EQ(CDeviceRegistry(0).GetAudioInputConnector(1), "Line In 2");
         // The old value belonged to the first input alone, so the second gets nothing from it.
         EXPECT_EQ(CDeviceRegistry(0).GetAudioInputConnector(2), "");
       }},
      {"level 0 reads 15, volume 20 reads -20, device names lose trailing blanks", "",
       [&] {
         // A stored 0 counts as no level and gives the same 15 as a missing value.
         ASSERT_TRUE(PutValue(kMachine, dev0, "AudioInputLevel", Number(0)));
         // The volume is stored without its sign: 20 is read as -20, and writing -7 stores 7.
         ASSERT_TRUE(PutValue(kMachine, dev0, "AudioOutputVolume", Number(20)));
         ASSERT_TRUE(PutValue(kMachine, dev0, "AudioInputDevice", Text("Headset Mic \t\r\n")));
         // The second output's name is put into the profile's key, not the device's, and device 0
         // still reads it from there.
         ASSERT_TRUE(PutValue(kMachine, dflt, "AudioOutputDevice2", Text("Speakers  ")));
       },
       [&] {
         CDeviceRegistry device(0);
         EXPECT_EQ(device.GetAudioInputLevel(1), 15u);
         EXPECT_EQ(device.GetAudioOutputVolume(), -20);
         EXPECT_EQ(device.GetAudioInputDevice(1), "Headset Mic");
         EXPECT_EQ(device.GetAudioInputDevice(2), "");
         EXPECT_EQ(device.GetAudioOutputDevice(2), "Speakers");
         ASSERT_TRUE(device.SetAudioOutputVolume(-7));
         EXPECT_EQ(StoredValue(kMachine, dev0, "AudioOutputVolume"), Number(7));
       }},
      {"a profile name keeps every value under its own key", "Studio", [] {},
       [&] {
         const std::string studio = PortlinkKey("Studio");
         EXPECT_EQ(GetProfileName(), "Studio");
         EXPECT_EQ(StoredValue(kMachine, RegistryProgramKeyPath("Portlink"), "Profile"), Text("Studio"));
         EXPECT_TRUE(CDeviceRegistry(-1).SetServerIPAddressValue(0x0100000A));
         EXPECT_TRUE(CDeviceRegistry(7).SetAudioInputChannel(3));
         EXPECT_EQ(StoredValue(kMachine, studio, "ServerIPAddress"), Text("10.0.0.1"));
         EXPECT_EQ(StoredValue(kMachine, studio + "\\007", "AudioInputChannel"), Number(3));
         // Nothing may leak into the default profile: its key is not even created.
         EXPECT_FALSE(KeyExists(kMachine, dflt));
       }},
      {"values of another type read as missing", "",
       [&] {
         // Digits stored as text are not converted: the port reads as 1000, not 2000, and that
         // read replaces the text with the number 1000.
         ASSERT_TRUE(PutValue(kMachine, dflt, "DataIpPort", Text("2000")));
         ASSERT_TRUE(PutValue(kMachine, dflt, "ServerIPAddress", Number(5)));
         ASSERT_TRUE(PutValue(kMachine, dflt, "SecondaryServerIpPort", Text("7")));
         ASSERT_TRUE(PutValue(kMachine, dev0, "AudioInputLevel", RegistryValue::Binary("\x07")));
         ASSERT_TRUE(PutValue(kMachine, dev0, "UserName", RegistryValue::Binary("bob")));
         ASSERT_TRUE(PutValue(kMachine, dev0, "AudioOutputDevice", {RegistryType::ExpandString, 0, "Out"}));
       },
       [&] {
         CDeviceRegistry global(-1);
         EXPECT_EQ(global.GetDataIpPort(), 1000u);
         EXPECT_EQ(StoredValue(kMachine, dflt, "DataIpPort"), Number(1000));
         EXPECT_EQ(global.GetServerIPAddress(), "");
         EXPECT_EQ(global.GetSecondaryServerIpPort(), 1000u);
         CDeviceRegistry device(0);
         EXPECT_EQ(device.GetAudioInputLevel(1), 15u);
         EXPECT_EQ(device.GetUserName(), "");
         EXPECT_EQ(device.GetAudioOutputDevice(1), "Out");  // expandable text is text
       }},
      {"addresses: empty and dotted text both ways", "",
       [&] { ASSERT_TRUE(PutValue(kMachine, dflt, "SecondaryServerIpAddress", Text("9.9.9.9"))); },
       [&] {
         CDeviceRegistry global(-1);
         for (const std::uint32_t address : {0x04030201u, 0u}) {
           SCOPED_TRACE(address);
           const RegistryValue text = Text(address ? "1.2.3.4" : "");
           ASSERT_TRUE(global.SetServerIPAddressValue(address));
           ASSERT_TRUE(global.SetSecondaryServerIpAddressValue(address));
           EXPECT_EQ(StoredValue(kMachine, dflt, "ServerIPAddress"), text);
           EXPECT_EQ(StoredValue(kMachine, dflt, "SecondaryServerIpAddress"), text);
           // A new object reads the value back, so the answer comes from the registry and not from
           // the one that wrote it.
           EXPECT_EQ(CDeviceRegistry(-1).GetServerIPAddressValue(), address);
           EXPECT_EQ(CDeviceRegistry(-1).GetSecondaryServerIpAddressValue(), address);
         }
       }},
      {"Exists deletes a device key without a user name", "",
       [&] {
         // Device 0 has settings but no name at all, device 1 an empty name; both count as no
         // device.
         ASSERT_TRUE(PutValue(kMachine, dev0, "AudioInputDevice", Text("Mic")));
         ASSERT_TRUE(PutValue(kMachine, PortlinkKey("Default", "001"), "UserName", Text("")));
         ASSERT_TRUE(PutValue(kMachine, PortlinkKey("Default", "002"), "UserName", Text("bob")));
       },
       [&] {
         // Exists is more than a question: it deletes the key of a device without a name, so the
         // keys are looked at only after the calls. Device 3 has no key to begin with.
         EXPECT_FALSE(CDeviceRegistry(0).Exists());
         EXPECT_FALSE(CDeviceRegistry(1).Exists());
         EXPECT_TRUE(CDeviceRegistry(2).Exists());
         EXPECT_FALSE(CDeviceRegistry(3).Exists());
         EXPECT_FALSE(KeyExists(kMachine, dev0));
         EXPECT_FALSE(KeyExists(kMachine, PortlinkKey("Default", "001")));
         EXPECT_TRUE(KeyExists(kMachine, PortlinkKey("Default", "002")));
       }},
      {"Exists keeps a device whose user name is too long or not text", "",
       [&] {
         ASSERT_TRUE(PutValue(kMachine, dev0, "UserName", Text("studio-radio-number-1")));  // 21 characters
         // The password is there to show that Exists leaves the per-user root alone as well.
         ASSERT_TRUE(PutValue(kUser, dev0, "Password", Text("secret")));
         // A name of another type reads as empty, yet something is stored, so the device must not
         // be taken for an abandoned one.
         ASSERT_TRUE(PutValue(kMachine, PortlinkKey("Default", "001"), "UserName", Number(7)));
       },
       [&] {
         EXPECT_TRUE(CDeviceRegistry(0).Exists());
         EXPECT_TRUE(CDeviceRegistry(1).Exists());
         // GetUserName gives only a name that fits a login, while GetStoredUserName gives whatever
         // text is stored, so an overlong name can still be shown.
         EXPECT_EQ(CDeviceRegistry(0).GetUserName(), "") << "too long to log in with";
         EXPECT_EQ(CDeviceRegistry(0).GetStoredUserName(), "studio-radio-number-1");
         EXPECT_EQ(StoredValue(kMachine, dev0, "UserName"), Text("studio-radio-number-1"));
         EXPECT_EQ(StoredValue(kUser, dev0, "Password"), Text("secret"));
         EXPECT_TRUE(KeyExists(kMachine, PortlinkKey("Default", "001")));
       }},
      {"writes that need an existing key are lost without one; others create it", "", [] {},
       [&] {
         // The order matters: the refused writes run while no key exists, and the key checks after
         // them show that a refusal leaves no empty key in either root.
         CDeviceRegistry device(0);
         EXPECT_FALSE(device.SetUserName("bob"));
         EXPECT_FALSE(device.SetPassword("secret"));
         EXPECT_FALSE(CDeviceRegistry(-1).SetSecondaryServerIpPort(1001));
         EXPECT_FALSE(CDeviceRegistry(-1).SetWindowPosition(CDeviceRegistry::kMainWindow, {1, 2, 3, 4}, true));
         EXPECT_FALSE(KeyExists(kMachine, PortlinkKey("Default")));
         EXPECT_FALSE(KeyExists(kUser, PortlinkKey("Default")));
         // This write creates the device's key, and the same SetUserName that failed above then
         // succeeds.
         ASSERT_TRUE(device.SetAudioInputDevice("Mic"));  // the configuration window's first write
         EXPECT_TRUE(device.SetUserName("bob"));
         EXPECT_EQ(CDeviceRegistry(0).GetUserName(), "bob");
       }},
      {"window position: Left and Top always, Right and Bottom when asked", "",
       [&] { ASSERT_TRUE(PutValue(kMachine, dflt, "MainWindowPositionRight", Number(900))); },
       [&] {
         CDeviceRegistry global(-1);
         ASSERT_TRUE(global.SetWindowPosition("Main", {-5, 20, 300, 400}, false));
         // Negative positions are stored as 32-bit two's complement: -5 becomes 0xFFFFFFFB and is
         // read back as -5.
         EXPECT_EQ(StoredValue(kMachine, dflt, "MainWindowPositionLeft"), Number(0xFFFFFFFB));
         EXPECT_EQ(StoredValue(kMachine, dflt, "MainWindowPositionBottom"), std::nullopt);
         // The sevens mark untouched fields: without the size asked for, Right and Bottom stay 7;
         // with it, Right becomes the stored 900 and the missing Bottom becomes 0.
         WindowRect rect{7, 7, 7, 7};
         CDeviceRegistry(-1).GetWindowPosition("Main", rect, false);
         EXPECT_EQ(rect, (WindowRect{-5, 20, 7, 7}));
         CDeviceRegistry(-1).GetWindowPosition("Main", rect, true);
         EXPECT_EQ(rect, (WindowRect{-5, 20, 900, 0}));
       }},
      {"20-character user name and password round trip; the password stays in the per-user root", "", [] {},
       [&] {
         const std::string name = "abcdefghijklmnopqrst";
         // Nineteen letters and one two-byte character make 21 bytes but 20 units, so a limit
         // counted in bytes would wrongly refuse it.
         const std::string password = "ABCDEFGHIJKLMNOPQRS\xc3\xa9";  // 20 UTF-16 units
         CDeviceRegistry device(4);
         // Comes first because it creates the key that the user name and the password need.
         ASSERT_TRUE(device.SetAutomaticLogin(true));
         ASSERT_TRUE(device.SetUserName(name));
         ASSERT_TRUE(device.SetPassword(password));
         EXPECT_EQ(CDeviceRegistry(4).GetUserName(), name);
         EXPECT_EQ(CDeviceRegistry(4).GetPassword(), password);
         EXPECT_TRUE(CDeviceRegistry(4).GetAutomaticLogin());
         EXPECT_EQ(StoredValue(kMachine, PortlinkKey("Default", "004"), "Password"), std::nullopt);
         EXPECT_EQ(StoredValue(kUser, PortlinkKey("Default", "004"), "Password"), Text(password));
         // The write of 21 characters succeeds; it is the read that turns the overlong name into
         // an empty one.
         ASSERT_TRUE(device.SetUserName(name + "u"));
         EXPECT_EQ(CDeviceRegistry(4).GetUserName(), "");  // longer than the login's field
       }},
      {"Delete removes the device from both roots, and only a device", "",
       [&] {
         ASSERT_TRUE(PutValue(kMachine, PortlinkKey("Default", "009"), "UserName", Text("bob")));
         ASSERT_TRUE(PutValue(kUser, PortlinkKey("Default", "009"), "Password", Text("secret")));
         // A neighbouring device that must survive the deletion of device 9.
         ASSERT_TRUE(PutValue(kMachine, PortlinkKey("Default", "010"), "UserName", Text("eve")));
       },
       [&] {
         EXPECT_EQ(CDeviceRegistry(9).GetPassword(), "secret");
         EXPECT_TRUE(CDeviceRegistry(9).Delete());
         // The second call finds no key any more and says so.
         EXPECT_FALSE(CDeviceRegistry(9).Delete());
         // Were -1 accepted here, the whole profile with every device below it would go.
         EXPECT_FALSE(CDeviceRegistry(-1).Delete());
         EXPECT_FALSE(KeyExists(kMachine, PortlinkKey("Default", "009")));
         EXPECT_FALSE(KeyExists(kUser, PortlinkKey("Default", "009")));
         EXPECT_TRUE(KeyExists(kMachine, PortlinkKey("Default", "010")));
         EXPECT_TRUE(KeyExists(kMachine, dflt));
       }},
      {"device numbers outside 0..99 are refused", "", [] {},
       [&] {
         // 100 is the first number past the devices, -2 the first below the profile's own -1, and
         // 1000 would not fit three digits.
         for (const int number : {100, -2, 1000}) {
           CDeviceRegistry device(number);
           EXPECT_FALSE(device.SetAudioInputDevice("Mic"));
           EXPECT_FALSE(device.Create());
           EXPECT_FALSE(device.Exists());
           EXPECT_FALSE(device.Delete());
         }
         EXPECT_FALSE(KeyExists(kMachine, PortlinkKey("Default")));
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Made anew for each row and before its setup, so that values left by one row cannot reach the
    // next.
    test::CTempFolder temp;
    // Runs before the profile is set up, so the values lie there as an earlier run of the program
    // would have left them.
    row.setup();
    ASSERT_TRUE(SetupRegistryProfile(row.profile));
    row.check();
  }
}

// Tries the limit from both sides, 50 characters and 51, and then a name with a line break, which
// cannot be a key name.
TEST(DeviceRegistry, ProfileNamesBeyondFiftyCharactersAreRefusedNotCut) {
  test::CTempFolder temp;
  const std::string fifty(50, 'p');
  ASSERT_TRUE(SetupRegistryProfile(fifty));
  EXPECT_EQ(GetProfileName(), fifty);
  EXPECT_FALSE(SetupRegistryProfile(fifty + "x"));
  EXPECT_FALSE(SetupRegistryProfile("bad\nname"));
  // The refused calls also dropped the earlier valid choice, so the program cannot go on in a
  // profile nobody asked for.
  EXPECT_EQ(GetProfileName(), "");
  EXPECT_FALSE(GetPortlinkRegistryLocation().root.has_value());
  // Without a chosen root a write fails instead of falling back to some other place.
  EXPECT_FALSE(CDeviceRegistry(-1).SetServerIPAddress("10.0.0.1"));
  // "Profile" is written only for an accepted name, so the last valid one is still stored.
  EXPECT_EQ(StoredValue(kMachine, RegistryProgramKeyPath("Portlink"), "Profile"), Text(fifty));
}

}  // namespace
}  // namespace orun
