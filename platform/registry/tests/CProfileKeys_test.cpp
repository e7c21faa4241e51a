/*
 * Tests how CProfileKeys combines the machine-wide and the per-user copy of a profile: which one
 * answers a read, which one takes a write, and where secrets go. The tests set up registry files
 * in a temporary folder, point the root variables elsewhere or change folder modes to make a root
 * fail, then compare results, file stamps and traces. The setup goes straight through
 * CRegistryKey, so it does not depend on the class being tested.
 */
#include "platform/registry/CProfileKeys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/Unprivileged.h"

namespace orun {
namespace {

constexpr const char* kProfile = "Software\\Pelliton\\Crossbar\\Default";

// ReadOnlyWithoutKey has a machine-wide file that lacks the profile key; Unusable has a root
// folder that cannot even be created.
enum class Machine { Writable, ReadOnly, ReadOnlyWithoutKey, Unusable };

// The store is built anew on each call, so the stamp belongs to the folder the environment names
// at that moment.
std::optional<FileStamp> StampOf(RegistryRoot root) { return GetFileStamp(CRegistryStore(root).FilePath()); }

std::optional<std::uint32_t> ValueIn(RegistryRoot root) {
  CRegistryKey key;
  std::uint32_t value = 0;
  if (!key.Open(root, kProfile) || key.QueryDword("Port", value) != RegistryResult::Ok) return std::nullopt;
  return value;
}

// Without a value the key is still created, which makes "key present, value missing" different
// from "no key". A failed ASSERT returns from this helper only, not from the calling test.
void Store(RegistryRoot root, std::optional<std::uint32_t> value) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(root, kProfile));
  if (value) {
    ASSERT_TRUE(key.SetDword("Port", *value));
  }
}

// The lookup and write order of the two copies, one row per situation. "Port"
// stands for any value; "-" means missing.
TEST(ProfileKeys, LookupAndWriteOrder) {
  const std::optional<std::uint32_t> none;
  // The value and write columns are optional so that "missing" and "do not write" need no reserved
  // number. An empty write column makes the row a pure read.
  const struct {
    const char* what;
    Machine machine;
    std::optional<std::uint32_t> machineValue, userValue;
    std::optional<std::uint32_t> write;  // else a read
    std::optional<std::uint32_t> read;   // what ReadDword gives afterwards
    bool machineWritten, userWritten;
    const char* traced;  // a line that must be traced, or ""
  } rows[] = {
      {"writable machine key serves reads, the user copy is not used", Machine::Writable, 1, 2, none, 1, false, false, ""},
      {"writable machine key takes the write", Machine::Writable, 1, 2, 5, 5, true, false, ""},
      {"equal value is not written", Machine::Writable, 1, 2, 1, 1, false, false, ""},
      {"missing value is written to the machine key", Machine::Writable, none, 2, 7, 7, true, false, ""},
      {"read-only machine: user copy read first", Machine::ReadOnly, 1, 2, none, 2, false, false, ""},
      {"read-only machine: value only there is still read", Machine::ReadOnly, 1, none, none, 1, false, false, ""},
      {"read-only machine: write reaches the user copy", Machine::ReadOnly, 1, 2, 5, 5, false, true, ""},
      {"read-only machine: value equal to the machine copy is not written", Machine::ReadOnly, 1, none, 1, 1, false,
       false, ""},
      {"read-only machine without the key", Machine::ReadOnlyWithoutKey, none, 2, 5, 5, false, true,
       "ERROR: Failed to create registry key Software\\Pelliton\\Crossbar\\Default"},
      {"machine root unusable: user copy alone", Machine::Unusable, none, 2, 6, 6, false, true,
       "ERROR: Failed to create registry key"},
  };
  // Preparation has a fixed order: the values are stored while both roots still accept writes, and
  // only then is the machine-wide root redirected or made read-only.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::CTempFolder temp;
    if (row.machine == Machine::ReadOnlyWithoutKey) {
      // Another program's key brings the machine-wide file into being, so the root is readable but
      // has no entry for this profile.
      CRegistryKey other;
      ASSERT_TRUE(other.Create(RegistryRoot::Machine, "Software\\Pelliton\\Deskset\\Default"));
    } else if (row.machine != Machine::Unusable) {
      Store(RegistryRoot::Machine, row.machineValue);
    }
    Store(RegistryRoot::User, row.userValue);
    if (row.machine == Machine::Unusable) {
      // A path that runs through a regular file cannot become a folder, whatever rights the
      // process has.
      ASSERT_TRUE(WriteFileAtomic(temp / "plain-file", "x"));
      setenv("ORUN_SYSTEM_DIR", (temp / "plain-file/registry").c_str(), 1);
    }
    const bool readOnly = row.machine == Machine::ReadOnly || row.machine == Machine::ReadOnlyWithoutKey;
    if (readOnly) {
      // Mode 0555 still lets the file be read but allows no new file in the folder, which stops
      // both the lock file's creation and the atomic replacement.
      ASSERT_EQ(chmod((temp / "system").c_str(), 0555), 0);
    }
    // The machine-wide folder is listed as owned only in the row type that expects writes there to
    // succeed.
    std::vector<std::string> owned = {temp / "user"};
    if (row.machine == Machine::Writable) owned.push_back(temp / "system");
    // Folder modes do not stop root, so the checks run without privileges; otherwise the read-only
    // rows would find a writable machine-wide key when the tests run as root.
    const bool passed = test::RunWithoutPrivileges(temp.Path(), owned, [&] {
      // Both stamps are taken before Open(), so a file changed by merely opening the keys would
      // show up as well.
      const auto machineBefore = StampOf(RegistryRoot::Machine);
      const auto userBefore = StampOf(RegistryRoot::User);
      test::CTraceCapture trace;
      CProfileKeys keys;
      keys.SetPaths(kProfile, kProfile);
      ASSERT_TRUE(keys.Open());
      EXPECT_EQ(keys.IsMachineWritable(), row.machine == Machine::Writable);
      // The per-user key is expected to be open only when the machine-wide one cannot be written.
      // This is why its value 2 plays no part in the Writable rows.
      EXPECT_EQ(keys.IsUserOpen(), row.machine != Machine::Writable);
      if (row.write) {
        EXPECT_TRUE(keys.WriteDword("Port", *row.write));
      }
      std::uint32_t value = 0;
      // A failed read becomes nullopt, so result and value are compared in one step.
      EXPECT_EQ(keys.ReadDword("Port", value) ? std::optional(value) : std::nullopt, row.read);
      // Stamps also catch a rewrite with identical content, which comparing values would miss. In
      // the "equal value" rows both files must keep theirs.
      EXPECT_EQ(StampOf(RegistryRoot::Machine) != machineBefore, row.machineWritten);
      EXPECT_EQ(StampOf(RegistryRoot::User) != userBefore, row.userWritten);
      if (row.machineWritten) {
        EXPECT_EQ(ValueIn(RegistryRoot::Machine), row.write);
      }
      if (row.userWritten) {
        EXPECT_EQ(ValueIn(RegistryRoot::User), row.write);
      }
      // An empty expectation is found at position 0, so rows with "" accept whatever was traced.
      EXPECT_NE(trace.All().find(row.traced), std::string::npos) << trace.All();
    });
    // The mode is restored so that the temporary folder can be emptied again.
    chmod((temp / "system").c_str(), 0755);
    EXPECT_TRUE(passed);
  }
}

TEST(ProfileKeys, NoKeyAtAllReadsNothingAndWritesFail) {
  test::CTempFolder temp;
  ASSERT_TRUE(WriteFileAtomic(temp / "plain-file", "x"));
  // Both roots lie below a regular file, so neither can be created. Open() must then fail, and
  // later reads and writes must return false instead of reporting success.
  setenv("ORUN_SYSTEM_DIR", (temp / "plain-file/system").c_str(), 1);
  setenv("ORUN_USER_DIR", (temp / "plain-file/user").c_str(), 1);
  test::CTraceCapture trace;
  CProfileKeys keys;
  keys.SetPaths(kProfile, kProfile);
  EXPECT_FALSE(keys.Open());
  std::uint32_t value = 0;
  EXPECT_FALSE(keys.ReadDword("Port", value));
  EXPECT_FALSE(keys.WriteDword("Port", 1));
  EXPECT_NE(trace.All().find("ERROR: Failed to create registry key"), std::string::npos);
  EXPECT_NE(trace.All().find("ERROR: Failed to opened registry key"), std::string::npos);
}

// Covers the two text types and type mismatches. Open() is not called here, so the first read has
// to open the keys itself.
TEST(ProfileKeys, TextsOfEitherStringTypeAreReadAndCompared) {
  test::CTempFolder temp;
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegistryRoot::Machine, kProfile));
  ASSERT_TRUE(key.SetValue("Address", {RegistryType::ExpandString, 0, "10.0.0.2"}));
  CProfileKeys keys;
  keys.SetPaths(kProfile, kProfile);
  std::string text;
  ASSERT_TRUE(keys.ReadString("Address", text));
  EXPECT_EQ(text, "10.0.0.2");
  // The text has 8 characters, so a limit of 7 must refuse it rather than return the first 7.
  EXPECT_FALSE(keys.ReadString("Address", text, 7));
  std::uint32_t number = 0;
  EXPECT_FALSE(keys.ReadDword("Address", number));  // wrong type counts as missing
  const auto before = StampOf(RegistryRoot::Machine);
  // Equal text counts as unchanged although the stored type is ExpandString, so the file keeps its
  // stamp and the value its type.
  EXPECT_TRUE(keys.WriteString("Address", "10.0.0.2"));
  EXPECT_EQ(StampOf(RegistryRoot::Machine), before);
  EXPECT_TRUE(keys.WriteDword("Address", 3));  // a value of the wrong type is replaced
  EXPECT_TRUE(keys.ReadDword("Address", number));
  EXPECT_EQ(number, 3u);
}

// A password goes to the private per-user copy even when the machine-wide
// key is writable, is never read from the machine-wide copy, and is never traced.
TEST(ProfileKeys, SecretsStayInThePerUserRootAndOutOfTraces) {
  test::CTempFolder temp;
  const std::string secret = "pa55-w0rd-never-shown";
  // Capturing starts before the keys are first used, so the last check covers the successful calls
  // as well as the failing ones.
  test::CTraceCapture trace;
  CProfileKeys keys;
  keys.SetPaths(kProfile, kProfile);
  ASSERT_TRUE(keys.Open());
  // Needed for the test to mean anything: with a read-only machine-wide key, the secret would land
  // in the per-user file as an ordinary fallback.
  ASSERT_TRUE(keys.IsMachineWritable());
  ASSERT_TRUE(keys.WriteSecret("Password", secret));
  std::string read;
  ASSERT_TRUE(keys.ReadSecret("Password", read));
  EXPECT_EQ(read, secret);
  EXPECT_EQ(ReadWholeFile(CRegistryStore(RegistryRoot::Machine).FilePath()).value().find(secret), std::string::npos);
  EXPECT_NE(ReadWholeFile(CRegistryStore(RegistryRoot::User).FilePath()).value().find(secret), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(CRegistryStore(RegistryRoot::User).FilePath().c_str(), &st), 0);
  // Masking with 0777 drops the file type bits and leaves the permissions: read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // One planted in the machine-wide copy is ignored.
  CRegistryKey machine;
  ASSERT_TRUE(machine.Create(RegistryRoot::Machine, kProfile));
  ASSERT_TRUE(machine.SetString("Password", "planted"));
  ASSERT_TRUE(keys.ReadSecret("Password", read));
  EXPECT_EQ(read, secret);
  // Failing paths do not show it either.
  ASSERT_TRUE(WriteFileAtomic(temp / "plain-file", "x"));
  setenv("ORUN_USER_DIR", (temp / "plain-file/user").c_str(), 1);
  // A new object is used because a store takes its folder from the environment when it is
  // constructed.
  CProfileKeys broken;
  broken.SetPaths(kProfile, kProfile);
  EXPECT_FALSE(broken.WriteSecret("Password", secret));
  EXPECT_EQ(trace.All().find(secret), std::string::npos) << trace.All();
}

}  // namespace
}  // namespace orun
