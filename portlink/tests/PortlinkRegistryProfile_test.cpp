/*
 * Runs the choice of registry root under three sets of folder permissions and checks what the
 * settings accessor then reads and stores. Each row seeds the machine-wide root, takes write
 * permission away from some folders, and runs its checks in a callback without privileges.
 * SetupRegistryProfile comes first in that callback, and the accessors are made after it has
 * settled the location. Raw lookups of both roots then show where a value landed, independently of
 * the accessor.
 */
#include "portlink/PortlinkRegistryProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/File.h"
#include "portlink/CDeviceRegistry.h"
#include "portlink/tests/RegistryTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace orun {
namespace {

using test::KeyExists;
using test::PortlinkKey;
using test::PutValue;
using test::StoredValue;

// A file that is missing or unreadable gives empty text, so the search for the password also
// passes for a root that has no file yet.
std::string FileText(RegistryRoot root) {
  return ReadWholeFile(CRegistryStore(root).FilePath()).value_or("");
}

// One root holds the settings for the whole run: the machine-wide one when
// writable, else the per-user one; with neither nothing is read or written.
// The password goes to the per-user root whichever root holds the rest.
TEST(PortlinkRegistryProfile, OneWritableRootIsChosenAndThePasswordStaysPrivate) {
  enum class Writable { Both, UserOnly, Neither };
  const struct {
    const char* what;
    Writable writable;
    std::optional<RegistryRoot> chosen;
  } rows[] = {
      {"writable machine-wide root holds the settings", Writable::Both, RegistryRoot::Machine},
      {"read-only machine-wide root: the per-user root alone", Writable::UserOnly, RegistryRoot::User},
      {"neither root writable: defaults, nothing written", Writable::Neither, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::CTempFolder temp;
    // A value the read-only machine root already holds is not used: there is no second copy.
    ASSERT_TRUE(PutValue(RegistryRoot::Machine, PortlinkKey("Default"), "DataIpPort", RegistryValue::Dword(2000)));
    std::vector<std::string> owned;
    if (row.writable == Writable::Both) owned.push_back(temp / "system");
    if (row.writable != Writable::Neither) owned.push_back(temp / "user");
    // The modes change only after the seeding above, which has to write. 0555 still lets a folder
    // be read and entered, but an ordinary user cannot create files in it.
    if (row.writable != Writable::Both) {
      ASSERT_EQ(chmod((temp / "system").c_str(), 0555), 0);
    }
    if (row.writable == Writable::Neither) {
      ASSERT_EQ(chmod((temp / "user").c_str(), 0555), 0);
    }
    const bool passed = test::RunWithoutPrivileges(temp.Path(), owned, [&] {
      EXPECT_EQ(SetupRegistryProfile(""), row.chosen.has_value());
      EXPECT_EQ(GetPortlinkRegistryLocation().root, row.chosen);
      CDeviceRegistry global(CDeviceRegistry::kProfileKey);
      // 2000 is the seeded value and 1000 the default, so a 2000 in the second row would mean that
      // the unchosen machine root had been read.
      EXPECT_EQ(global.GetDataIpPort(), row.chosen == RegistryRoot::Machine ? 2000u : 1000u);
      CDeviceRegistry device(0);
      EXPECT_EQ(device.SetAudioInputDevice("Mic"), row.chosen.has_value());
      EXPECT_EQ(device.SetUserName("bob"), row.chosen.has_value());
      EXPECT_EQ(device.SetPassword("s3cr3t-pw"), row.chosen.has_value());
      EXPECT_EQ(CDeviceRegistry(0).Exists(), row.chosen.has_value());
      EXPECT_EQ(CDeviceRegistry(0).GetPassword(), row.chosen ? "s3cr3t-pw" : "");
      EXPECT_EQ(FileText(RegistryRoot::Machine).find("s3cr3t-pw"), std::string::npos);
      // This return leaves only the callback, so the modes are still restored below. It also keeps
      // the empty row.chosen from being dereferenced.
      if (!row.chosen) {
        EXPECT_FALSE(KeyExists(RegistryRoot::User, PortlinkKey("Default")));
        return;
      }
      const RegistryRoot other = *row.chosen == RegistryRoot::Machine ? RegistryRoot::User : RegistryRoot::Machine;
      EXPECT_EQ(StoredValue(*row.chosen, PortlinkKey("Default", "000"), "UserName"), RegistryValue::String("bob"));
      EXPECT_EQ(StoredValue(other, PortlinkKey("Default", "000"), "UserName"), std::nullopt);
      EXPECT_EQ(StoredValue(RegistryRoot::User, PortlinkKey("Default", "000"), "Password"),
                RegistryValue::String("s3cr3t-pw"));
      struct stat info{};
      ASSERT_EQ(stat(CRegistryStore(RegistryRoot::User).FilePath().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u);
    });
    // Write permission comes back before temp goes out of scope, because removing a folder's
    // entries needs it.
    chmod((temp / "system").c_str(), 0755);
    chmod((temp / "user").c_str(), 0755);
    EXPECT_TRUE(passed);
  }
}

}  // namespace
}  // namespace orun
