// The console's settings in the run's one root: defaults and write-backs,
// a value of another type read as missing, the profile kept for the next
// start, the password only in the per-user root.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "overseer/CConsoleSettings.h"
#include "platform/registry/RegistryProfile.h"
#include "portlink/tests/RegistryTestSupport.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

// Each profile has its own key below the program's key. The unnamed profile is stored under
// "Default", although GetProfileName returns an empty string for it.
std::string ConsoleKey(std::string_view profile) {
  return RegistryProgramKeyPath("Overseer") + "\\" + std::string(profile);
}

TEST(ConsoleSettings, DefaultsWriteBacksAndTypes) {
  test::CTempFolder folder;
  ASSERT_TRUE(CConsoleSettings::SelectProfile(""));
  EXPECT_EQ(CConsoleSettings::GetProfileName(), "");
  const std::string key = ConsoleKey("Default");
  // Stored as text on purpose: the getter wants a number, so it must answer its default 0 and
  // leave the text as it was.
  ASSERT_TRUE(test::PutValue(RegistryRoot::Machine, key, "AlwaysOnTop", RegistryValue::String("1")));
  CConsoleSettings settings;
  struct Row {
    const char* name;
    std::string read;
    std::optional<RegistryValue> stored;  // after the read
  };
  // The getters run while this table is built, so the stored values checked in the loop are those
  // left after all six reads. Only the data port writes its default back; the other missing values
  // stay missing.
  const Row rows[] = {
      {"DataIpPort", std::to_string(settings.GetDataIpPort()), RegistryValue::Dword(1000)},
      {"SecondaryServerIpPort", std::to_string(settings.GetSecondaryServerIpPort()), std::nullopt},
      {"UserName", settings.GetUserName(), std::nullopt},
      {"ServerIPAddress", settings.GetServerIPAddress(), std::nullopt},
      {"AlwaysOnTop", std::to_string(settings.GetAlwaysOnTop()), RegistryValue::String("1")},  // text: not a DWORD
      {"AutomaticLogin", std::to_string(settings.GetAutomaticLogin()), std::nullopt},
  };
  // Matched to the rows by position, so a new row needs its entry here at the same index.
  const char* expected[] = {"1000", "1000", "admin", "", "0", "0"};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(rows[i].read, expected[i]);
    EXPECT_EQ(test::StoredValue(RegistryRoot::Machine, key, rows[i].name), rows[i].stored);
  }
  std::uint32_t value = 0;
  // The raw read reports the wrong type as a failure, where the getter above hides it behind the
  // default.
  EXPECT_FALSE(settings.ReadSettingDword("AlwaysOnTop", value));

  ASSERT_TRUE(settings.SetPassword("s3cr3t"));
  EXPECT_EQ(settings.GetPassword(), "s3cr3t");
  // Checks both roots, because a password that also reached the machine root would still read back
  // correctly through GetPassword.
  EXPECT_EQ(test::StoredValue(RegistryRoot::Machine, key, "Password"), std::nullopt);
  EXPECT_EQ(test::StoredValue(RegistryRoot::User, key, "Password"), RegistryValue::String("s3cr3t"));

  ASSERT_TRUE(settings.SetWindowPosition("Main", {10, 20, 0, 0}, true));
  // The value name is the window's name, then "WindowPosition", then the side. The right side,
  // given as 0, is not stored and so reads back as no value rather than as 0.
  EXPECT_EQ(test::StoredValue(RegistryRoot::Machine, key, "MainWindowPositionTop"), RegistryValue::Dword(20));
  EXPECT_EQ(test::StoredValue(RegistryRoot::Machine, key, "MainWindowPositionRight"), std::nullopt);
  const StoredWindowPosition main = settings.GetWindowPosition("Main");
  EXPECT_EQ(main.left, 10);
  EXPECT_EQ(main.top, 20);
  EXPECT_EQ(main.right, std::nullopt);
  ASSERT_TRUE(settings.SetWindowPosition("Login", {0, 0, 0, 0}, false));
  EXPECT_EQ(settings.GetWindowPosition("Login").left, std::nullopt) << "left and top 0: no position";
}

TEST(ConsoleSettings, AGivenProfileIsKeptForTheNextStart) {
  test::CTempFolder folder;
  // A profile given by name is also written to the "Profile" value in the program's key, one level
  // above the profiles' own keys. The later call with an empty name finds it there.
  ASSERT_TRUE(CConsoleSettings::SelectProfile("Night"));
  (void)CConsoleSettings().SetServerIPAddress("10.9.8.7");
  // The next start, without "/Profile".
  ASSERT_TRUE(CConsoleSettings::SelectProfile(""));
  EXPECT_EQ(CConsoleSettings::GetProfileName(), "Night");
  // A new settings object, so the address must come from the stored "Night" profile and not from
  // the object that set it.
  EXPECT_EQ(CConsoleSettings().GetServerIPAddress(), "10.9.8.7");
  EXPECT_EQ(test::StoredValue(RegistryRoot::Machine, RegistryProgramKeyPath("Overseer"), "Profile"),
            RegistryValue::String("Night"));
  // A name of 51 characters is refused, so callers have to check the result.
  EXPECT_FALSE(CConsoleSettings::SelectProfile(std::string(51, 'x')));
}

}  // namespace
}  // namespace orun
