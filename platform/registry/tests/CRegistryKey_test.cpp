/*
 * Runs the file-backed registry through its key class against real files, inside a temporary
 * folder that each test creates before touching a key. The per-user and machine-wide roots are
 * separate text files, so results are checked by reading values back through a key and also by
 * looking at a file's stamp, mode or raw text. Some tests redirect a root with an environment
 * variable or a chmod to make it fail. Others fork or give up privileges, because locking shows
 * only between processes and a read-only folder does not stop the superuser.
 */
#include "platform/registry/CRegistryKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/Unprivileged.h"

namespace orun {
namespace {

constexpr const char* kKey = "Software\\Pelliton\\Crossbar\\Default";

std::string RootFile(RegistryRoot root) { return CRegistryStore(root).FilePath(); }

// Keeps the set-id and sticky bits as well as the permission bits, so an unexpected special bit
// fails a comparison too. A path that cannot be examined gives 0, a mode no test here expects, so
// a missing file fails instead of passing.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(RegistryKey, OpenNeedsAnExistingKeyCreateMakesIt) {
  test::CTempFolder temp;
  CRegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::User, kKey));
  EXPECT_FALSE(key.IsOpen());
  ASSERT_TRUE(key.Create(RegistryRoot::User, kKey));
  EXPECT_TRUE(key.IsWritable());
  CRegistryKey reader;
  // The changed letter case is deliberate: key names match without regard to case.
  ASSERT_TRUE(reader.Open(RegistryRoot::User, "software\\PELLITON"));  // a parent exists through its sub-key
  EXPECT_FALSE(reader.IsWritable());
  // A key obtained through Open refuses writes even though this same user has just written the
  // file through Create.
  EXPECT_FALSE(reader.SetDword("x", 1));
  EXPECT_FALSE(reader.Open(RegistryRoot::Machine, kKey));  // the other root is separate
  // Two backslashes in a row leave an empty path component. Below, a newline in a name would split
  // its header line in the line-based file. Both are refused before anything is stored.
  EXPECT_FALSE(key.Create(RegistryRoot::User, "Software\\\\Empty"));
  EXPECT_FALSE(key.Create(RegistryRoot::User, "Bad\nName"));
}

TEST(RegistryKey, TypedReadsCountOtherTypesAsMissing) {
  test::CTempFolder temp;
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegistryRoot::User, kKey));
  ASSERT_TRUE(key.SetDword("Port", 1001));
  ASSERT_TRUE(key.SetString("Address", "10.0.0.2"));
  // The explicit length 2 is needed because the data starts with a NUL; built from the bare
  // literal, the string would be empty.
  ASSERT_TRUE(key.SetBinary("Blob", std::string("\0\1", 2)));
  ASSERT_TRUE(key.SetValue("Expand", {RegistryType::ExpandString, 0, "%HOME%"}));
  std::uint32_t number = 0;
  std::string text;
  EXPECT_EQ(key.QueryDword("PORT", number), RegistryResult::Ok);
  EXPECT_EQ(number, 1001u);
  // The value exists under this name but holds text. The caller can tell that from a missing value
  // by the result code, and neither case yields a number.
  EXPECT_EQ(key.QueryDword("Address", number), RegistryResult::WrongType);
  EXPECT_EQ(key.QueryDword("Missing", number), RegistryResult::NotFound);
  EXPECT_EQ(key.QueryString("Port", text), RegistryResult::WrongType);
  // An expandable string also satisfies a string read, and it comes back as stored: %HOME% is not
  // replaced by the environment's value.
  EXPECT_EQ(key.QueryString("Expand", text), RegistryResult::Ok);
  EXPECT_EQ(text, "%HOME%");
  EXPECT_EQ(key.QueryString("Address", text, 8), RegistryResult::Ok);
  EXPECT_EQ(key.QueryString("Address", text, 7), RegistryResult::TooLong);
  EXPECT_EQ(key.QueryBinary("Blob", text), RegistryResult::Ok);
  EXPECT_EQ(text, std::string("\0\1", 2));
  // A NUL inside text is refused, while the binary value above may hold one. An empty value name
  // is refused as well.
  EXPECT_FALSE(key.SetString("Nul", std::string("a\0b", 3)));
  EXPECT_FALSE(key.SetString("", "x"));
}

TEST(RegistryKey, UnchangedValueLeavesTheFileAlone) {
  test::CTempFolder temp;
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegistryRoot::User, kKey));
  ASSERT_TRUE(key.SetDword("FailoverLocalServerState", 3));
  const auto before = GetFileStamp(RootFile(RegistryRoot::User));
  // Storing an equal value and creating an existing key both report success, yet neither may touch
  // the file, so callers can repeat them freely without causing writes.
  ASSERT_TRUE(key.SetDword("FailoverLocalServerState", 3));
  ASSERT_TRUE(key.Create(RegistryRoot::User, kKey));
  EXPECT_EQ(GetFileStamp(RootFile(RegistryRoot::User)), before);
  // A real change has to move the stamp. Without this step the equality above would also hold for
  // a stamp that never notices a write.
  ASSERT_TRUE(key.SetDword("FailoverLocalServerState", 2));
  EXPECT_NE(GetFileStamp(RootFile(RegistryRoot::User)), before);
}

TEST(RegistryKey, PerUserRootIsPrivateMachineRootIsReadable) {
  test::CTempFolder temp;
  // Points the per-user root at a nested path, so that the folder mode checked below is the one
  // the store itself sets.
  setenv("ORUN_USER_DIR", (temp / "home/config/orun").c_str(), 1);
  CRegistryKey user;
  ASSERT_TRUE(user.Create(RegistryRoot::User, kKey));
  ASSERT_TRUE(user.SetString("Password", "x"));
  EXPECT_EQ(ModeOf(temp / "home/config/orun"), 0700u);
  EXPECT_EQ(ModeOf(temp / "home/config/orun/registry.txt"), 0600u);
  EXPECT_EQ(ModeOf(temp / "home/config/orun/registry.lock"), 0600u);
  // A file loosened by hand is made private again by the next write.
  chmod((temp / "home/config/orun/registry.txt").c_str(), 0644);
  ASSERT_TRUE(user.SetString("Password", "y"));
  EXPECT_EQ(ModeOf(temp / "home/config/orun/registry.txt"), 0600u);
  // A folder others may write to would let them swap the file: tightened; a
  // merely readable one is left as its owner set it.
  chmod((temp / "home/config/orun").c_str(), 0777);
  ASSERT_TRUE(user.SetString("Password", "z"));
  EXPECT_EQ(ModeOf(temp / "home/config/orun"), 0700u);
  // 0755 has none of the group and other write bits that 0777 had, so the next write keeps it.
  chmod((temp / "home/config/orun").c_str(), 0755);
  ASSERT_TRUE(user.SetString("Password", "w"));
  EXPECT_EQ(ModeOf(temp / "home/config/orun"), 0755u);
  CRegistryKey machine;
  ASSERT_TRUE(machine.Create(RegistryRoot::Machine, kKey));
  ASSERT_TRUE(machine.SetDword("IpPortForFailover", 1001));
  // Other users can read machine-wide settings, but only the file's owner can change them.
  EXPECT_EQ(ModeOf(RootFile(RegistryRoot::Machine)), 0644u);
}

TEST(RegistryKey, AValueWrittenThroughOneKeyIsSeenByAnotherAtOnce) {
  test::CTempFolder temp;
  CRegistryKey writer;
  CRegistryKey reader;
  ASSERT_TRUE(writer.Create(RegistryRoot::Machine, kKey));
  // The reader is opened before any value exists and is never reopened, so each query has to
  // notice the writer's change instead of serving what was there at Open. The rounds follow
  // without a pause, which also covers writes that lie very close together in time.
  ASSERT_TRUE(reader.Open(RegistryRoot::Machine, kKey));
  std::uint32_t value = 0;
  for (std::uint32_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(writer.SetDword("Counter", i));
    ASSERT_EQ(reader.QueryDword("Counter", value), RegistryResult::Ok);
    EXPECT_EQ(value, i);
  }
}

TEST(RegistryKey, DamagedFileKeepsServingGoodValuesAndLosesNothingOnWrite) {
  test::CTempFolder temp;
  const std::string damaged =
      "[Software\\Pelliton\\Crossbar\\Default]\n"
      "\"IpPortForFailover\"=dword:000003e9\n"
      "\"Password\"=\"secret-in-a-broken-line\n"
      "utter garbage \x01\x02\n";
  ASSERT_TRUE(WriteFileAtomic(RootFile(RegistryRoot::User), damaged));
  test::CTraceCapture trace;
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegistryRoot::User, kKey));
  std::uint32_t port = 0;
  ASSERT_EQ(key.QueryDword("IpPortForFailover", port), RegistryResult::Ok);
  EXPECT_EQ(port, 1001u);
  std::string text;
  // A value cut off in its line counts as absent; no partial text is handed out.
  EXPECT_EQ(key.QueryString("Password", text), RegistryResult::NotFound);
  ASSERT_TRUE(key.SetDword("FailoverLocalServerState", 2));
  const std::string after = ReadWholeFile(RootFile(RegistryRoot::User)).value();
  // Everything before the final newline must survive byte for byte, including the two unreadable
  // lines, so a write has to carry along text it could not parse.
  EXPECT_EQ(after.substr(0, damaged.size() - 1), damaged.substr(0, damaged.size() - 1)) << after;
  EXPECT_NE(after.find("\"FailoverLocalServerState\"=dword:00000002"), std::string::npos);
  const std::string lines = trace.All();
  EXPECT_NE(lines.find("line 3"), std::string::npos) << lines;
  EXPECT_NE(lines.find("line 4"), std::string::npos) << lines;
  // The trace identifies a bad line by number and must not quote it, since it may hold a password.
  EXPECT_EQ(lines.find("secret-in-a-broken-line"), std::string::npos) << lines;
}

TEST(RegistryKey, OversizedFileIsRefusedAndNeverRewritten) {
  test::CTempFolder temp;
  // The header, the semicolon and the two newlines add 6 bytes to the limit. The file starts with
  // a proper [K] header, so a failing Open is due to the size and not to a missing key.
  const std::string big = "[K]\n;" + std::string(CRegistryStore::kMaxFileBytes, 'x') + "\n";
  ASSERT_TRUE(WriteFileAtomic(RootFile(RegistryRoot::Machine), big));
  const auto before = GetFileStamp(RootFile(RegistryRoot::Machine));
  test::CTraceCapture trace;
  CRegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::Machine, "K"));
  // Create must fail too: writing back a file whose content was not loaded would lose that
  // content.
  EXPECT_FALSE(key.Create(RegistryRoot::Machine, "K"));
  EXPECT_EQ(GetFileStamp(RootFile(RegistryRoot::Machine)), before);
  EXPECT_NE(trace.All().find("***ERROR***"), std::string::npos);
}

TEST(RegistryKey, FirstWritableRootFallsBackToThePerUserRoot) {
  test::CTempFolder temp;
  CRegistryKey key;
  ASSERT_TRUE(key.CreateInFirstWritableRoot(kKey));
  EXPECT_EQ(key.Root(), RegistryRoot::Machine);
  // A machine-wide root that cannot even be created.
  ASSERT_TRUE(WriteFileAtomic(temp / "plain-file", "x"));
  // A path below a regular file cannot be created by anyone, the superuser included, so this works
  // whatever user runs the tests.
  setenv("ORUN_SYSTEM_DIR", (temp / "plain-file/registry").c_str(), 1);
  // The key object is already open on the machine root; a successful call moves it to the other
  // one.
  ASSERT_TRUE(key.CreateInFirstWritableRoot(kKey));
  EXPECT_EQ(key.Root(), RegistryRoot::User);
  EXPECT_FALSE(key.Open(RegistryRoot::Machine, kKey));
}

TEST(RegistryKey, DeleteSubKeyRemovesItWithItsSubKeys) {
  test::CTempFolder temp;
  CRegistryKey profile;
  CRegistryKey device;
  ASSERT_TRUE(profile.Create(RegistryRoot::User, "Software\\Pelliton\\Portlink\\Default"));
  ASSERT_TRUE(device.Create(RegistryRoot::User, "Software\\Pelliton\\Portlink\\Default\\003"));
  ASSERT_TRUE(device.SetDword("Channel", 1));
  ASSERT_TRUE(profile.SetDword("DataIpPort", 1000));
  // The name is relative to the open key. The sub-key holds a value, so deletion is not limited to
  // empty keys, and a second attempt reports false because nothing is left to remove.
  ASSERT_TRUE(profile.DeleteSubKey("003"));
  EXPECT_FALSE(profile.DeleteSubKey("003"));
  std::uint32_t value = 0;
  EXPECT_FALSE(device.Open(RegistryRoot::User, "Software\\Pelliton\\Portlink\\Default\\003"));
  EXPECT_EQ(profile.QueryDword("DataIpPort", value), RegistryResult::Ok);
}

TEST(RegistryKey, ARootThatCannotBeWrittenOpensForReadingOnly) {
  test::CTempFolder temp;
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegistryRoot::Machine, kKey));
    ASSERT_TRUE(key.SetDword("IpPortForFailover", 1002));
  }
  const auto before = GetFileStamp(RootFile(RegistryRoot::Machine));
  // Without write permission on the folder, no file in it can be created, renamed or replaced,
  // while reading still works.
  ASSERT_EQ(chmod((temp / "system").c_str(), 0555), 0);
  // The superuser would ignore the folder's mode, so the body runs without privileges. The
  // per-user folder is passed along because the last step has to write there.
  const bool passed = test::RunWithoutPrivileges(temp.Path(), {temp / "user"}, [] {
    CRegistryKey key;
    EXPECT_FALSE(key.Create(RegistryRoot::Machine, kKey));
    ASSERT_TRUE(key.Open(RegistryRoot::Machine, kKey));
    std::uint32_t port = 0;
    EXPECT_EQ(key.QueryDword("IpPortForFailover", port), RegistryResult::Ok);
    EXPECT_EQ(port, 1002u);
    EXPECT_FALSE(key.SetDword("IpPortForFailover", 1003));
    EXPECT_TRUE(key.CreateInFirstWritableRoot(kKey));
    EXPECT_EQ(key.Root(), RegistryRoot::User);
  });
  // Gives the owner write permission back, which deleting the folder's contents requires.
  chmod((temp / "system").c_str(), 0755);
  EXPECT_TRUE(passed);
  EXPECT_EQ(GetFileStamp(RootFile(RegistryRoot::Machine)), before);
}

// Two processes each add their own values to the same key at the same time:
// with the root's lock around every read-modify-write, none is lost.
TEST(RegistryKey, TwoProcessesWritingTheSameKeyLoseNothing) {
  test::CTempFolder temp;
  constexpr int kWrites = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      CRegistryKey key;
      bool ok = key.Create(RegistryRoot::User, kKey);
      for (int i = 0; ok && i < kWrites; ++i) {
        // One child writes A0 to A39 and the other B0 to B39. The names never overlap, so all 80
        // must be present at the end, and a missing one means that one process saved over the
        // other's update.
        ok = key.SetDword((c ? "B" : "A") + std::to_string(i), static_cast<std::uint32_t>(i));
      }
      // Ends the child without destructors or exit handlers: its inherited copy of the temporary
      // folder object must not act on files the other processes still use, and the child must not
      // go on into the remaining tests.
      _exit(ok ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read only after both children have been reaped. Parsing the raw text also shows that no line
  // was left half written.
  const std::string text = ReadWholeFile(RootFile(RegistryRoot::User)).value();
  const CRegistryDocument document = CRegistryDocument::Parse(text);
  EXPECT_TRUE(document.Errors().empty());
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kWrites; ++i) {
      const RegistryValue* value = document.FindValue(kKey, prefix + std::to_string(i));
      ASSERT_NE(value, nullptr) << prefix << i;
      EXPECT_EQ(value->dword, static_cast<std::uint32_t>(i));
    }
  }
}

}  // namespace
}  // namespace orun
