/*
 * Checks which profile name wins among a request, a per-user copy and a machine-wide copy, and
 * where a request is then saved. Each case seeds the stored names, makes the choice, and reads the
 * stores back. A usable request comes first, then the per-user copy, then the machine-wide one.
 * The default profile has an empty name but still ends its registry paths in "Default".
 */
#include "platform/registry/RegistryProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/File.h"
#include "platform/registry/CRegistryKey.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace orun {
namespace {

constexpr const char* kProgram = "Software\\Pelliton\\Crossbar";

// Returns "-" when the key is absent as well as when the value cannot be read as text, so the
// result compares directly with the table's marker for nothing stored.
std::string StoredProfile(RegistryRoot root) {
  CRegistryKey key;
  std::string name;
  if (!key.Open(root, kProgram) || key.QueryString("Profile", name) != RegistryResult::Ok) return "-";
  return name;
}

// A failed ASSERT leaves only this helper; the calling test carries on and fails at its own
// checks.
void StoreProfile(RegistryRoot root, const std::string& name) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(root, kProgram));
  ASSERT_TRUE(key.SetString("Profile", name));
}

TEST(RegistryProfile, SelectionTable) {
  const struct {
    const char* what;
    const char* machineStored;  // "-" for none
    const char* userStored;
    const char* requested;
    const char* name;      // chosen name ("" for the default)
    const char* keyName;   // last component of the profile paths
    const char* machineAfter;
    // Kept apart from machineAfter because the file could be written again with the same name,
    // which the text alone would not show.
    bool machineRewritten;
  } rows[] = {
      {"nothing stored, nothing requested", "-", "-", "", "", "Default", "-", false},
      {"stored name is used", "Studio", "-", "", "Studio", "Studio", "Studio", false},
      {"per-user copy is read first", "Studio", "Booth", "", "Booth", "Booth", "Studio", false},
      {"request replaces and is stored machine-wide", "Studio", "-", "Edit", "Edit", "Edit", "Edit", true},
      {"request equal to the stored name is not rewritten", "Studio", "-", "Studio", "Studio", "Studio", "Studio",
       false},
      {"Default requested leaves the name empty", "Studio", "-", "Default", "", "Default", "Default", true},
      {"stored name too long reads as the default", "0123456789012345678901234567890123456789012345678901", "-", "",
       "", "Default", "0123456789012345678901234567890123456789012345678901", false},
      {"unusable request keeps the stored name", "Studio", "-", "bad\x01name", "Studio", "Studio", "Studio", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new folder for each row keeps one row's stored names out of the next.
    test::CTempFolder temp;
    if (std::string(row.machineStored) != "-") StoreProfile(RegistryRoot::Machine, row.machineStored);
    if (std::string(row.userStored) != "-") StoreProfile(RegistryRoot::User, row.userStored);
    // Taken after seeding, so only a write made by the choice itself can change it.
    const auto before = GetFileStamp(CRegistryStore(RegistryRoot::Machine).FilePath());
    // The limit of 49 characters is what makes the row with the long stored name fall back to the
    // default, while that stored text stays untouched.
    const RegistryProfile profile = ChooseRegistryProfile("Crossbar", row.requested, 49);
    EXPECT_EQ(profile.name, row.name);
    EXPECT_EQ(profile.machinePath, std::string(kProgram) + "\\" + row.keyName);
    EXPECT_EQ(profile.userPath, profile.machinePath);
    EXPECT_EQ(StoredProfile(RegistryRoot::Machine), row.machineAfter);
    EXPECT_EQ(GetFileStamp(CRegistryStore(RegistryRoot::Machine).FilePath()) != before, row.machineRewritten);
  }
}

TEST(RegistryProfile, RequestIsStoredPerUserWhenTheMachineRootIsReadOnly) {
  test::CTempFolder temp;
  StoreProfile(RegistryRoot::Machine, "Studio");
  ASSERT_EQ(chmod((temp / "system").c_str(), 0555), 0);
  // The folder's mode binds only an unprivileged user. The machine root then refuses the new name,
  // so it goes to the per-user root and "Studio" stays in place.
  const bool passed = test::RunWithoutPrivileges(temp.Path(), {temp / "user"}, [] {
    const RegistryProfile profile = ChooseRegistryProfile("Crossbar", "Booth", 49);
    EXPECT_EQ(profile.name, "Booth");
    EXPECT_EQ(StoredProfile(RegistryRoot::User), "Booth");
    EXPECT_EQ(StoredProfile(RegistryRoot::Machine), "Studio");
    // The next start without a request finds it in the per-user copy first.
    EXPECT_EQ(ChooseRegistryProfile("Crossbar", "", 49).name, "Booth");
  });
  chmod((temp / "system").c_str(), 0755);
  EXPECT_TRUE(passed);
}

}  // namespace
}  // namespace orun
