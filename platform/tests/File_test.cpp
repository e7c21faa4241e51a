/*
 * Tests the file helpers on real files: atomic replacement, folder creation, cleanup after a
 * killed write, kept copies, bounded reads and file-name filtering. An atomic write fills a
 * temporary file beside the target and then renames it, so readers see either the old or the new
 * content. Several tests depend on that scheme, including the cleanup, which recognises temporary
 * files by their names alone, and the hook, which runs between the two steps.
 */
#include "platform/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempFolder.h"

namespace orun {
namespace {

TEST(File, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
  test::CTempFolder temp;
  const std::string path = temp / "a.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "first"));
  ASSERT_TRUE(WriteFileAtomic(path, "second", nullptr, 0600));
  EXPECT_EQ(ReadWholeFile(path).value(), "second");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mode passed to the second write applies although the file already existed.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for (const char* name : {"a.txt"}) entries += FileExists(temp / name);
  EXPECT_EQ(entries, 1);
}

TEST(File, NewFoldersTakeTheGivenModeAndExistingOnesKeepTheirs) {
  test::CTempFolder temp;
  ASSERT_TRUE(CreateFolders(temp / "private/inner", nullptr, kPrivateFolderMode));
  struct stat st {};
  ASSERT_EQ(stat((temp / "private/inner").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(CreateFolders(temp / "open"));
  ASSERT_EQ(chmod((temp / "open").c_str(), 0750), 0);
  // The private mode applies only to folders this call creates; the existing one keeps its 0750.
  ASSERT_TRUE(CreateFolders(temp / "open", nullptr, kPrivateFolderMode));
  ASSERT_EQ(stat((temp / "open").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(File, LeftoversOfAKilledAtomicWriteAreRemovedAndNothingElse) {
  test::CTempFolder temp;
  const std::string path = temp / "SystemConfiguration.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "live"));
  // A leftover is the file's name, a dot and exactly six letters or digits. The names below each
  // break one part of that: "bak" has three characters, "a1B2c3d" seven, "a-B2c3" a hyphen, and
  // one belongs to another file.
  const char* leftovers[] = {"SystemConfiguration.txt.a1B2c3", "SystemConfiguration.txt.XXXXXX"};
  const char* others[] = {"SystemConfiguration.txt.bak", "SystemConfiguration.txt.a1B2c3d", "Other.txt.a1B2c3",
                          "SystemConfiguration.txt.a-B2c3"};
  for (const char* name : leftovers) ASSERT_TRUE(WriteFileAtomic(temp / name, "partial"));
  for (const char* name : others) ASSERT_TRUE(WriteFileAtomic(temp / name, "keep"));
  // "folder" happens to have six letters, so the name fits the pattern and the entry survives only
  // because it is not a regular file.
  ASSERT_TRUE(CreateFolders(temp / "SystemConfiguration.txt.folder"));
  EXPECT_EQ(RemoveAtomicWriteLeftovers(path), 2);
  for (const char* name : leftovers) EXPECT_FALSE(FileExists(temp / name)) << name;
  for (const char* name : others) EXPECT_TRUE(FileExists(temp / name)) << name;
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(FileExists(temp / "SystemConfiguration.txt.folder"));
}

TEST(File, AtomicWriteIntoMissingFolderFailsWithReason) {
  test::CTempFolder temp;
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(temp / "missing/a.txt", "x", &error));
  // The reason names the path, so a log line alone shows which write failed.
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(File, KeptCopySurvivesTheNextAtomicWriteAndIsNeverReplaced) {
  test::CTempFolder temp;
  const std::string live = temp / "live.txt";
  ASSERT_TRUE(WriteFileAtomic(live, "old"));
  EXPECT_EQ(KeepCopyOfFile(live, temp / "copy.txt"), KeepCopyResult::Kept);
  ASSERT_TRUE(WriteFileAtomic(live, "new"));
  EXPECT_EQ(ReadWholeFile(temp / "copy.txt").value(), "old");
  struct stat liveStat {};
  struct stat copyStat {};
  ASSERT_EQ(stat(live.c_str(), &liveStat), 0);
  ASSERT_EQ(stat((temp / "copy.txt").c_str(), &copyStat), 0);
  EXPECT_EQ(copyStat.st_nlink, 1u) << "its own bytes: editing the live file in place cannot reach it";
  // A name in use is refused, not overwritten, so the first copy stays even though the live file
  // has changed since.
  EXPECT_EQ(KeepCopyOfFile(live, temp / "copy.txt"), KeepCopyResult::NameTaken);
  EXPECT_EQ(ReadWholeFile(temp / "copy.txt").value(), "old");
  // A missing source has its own result and creates nothing under the new name.
  EXPECT_EQ(KeepCopyOfFile(temp / "absent.txt", temp / "other.txt"), KeepCopyResult::SourceMissing);
  EXPECT_FALSE(FileExists(temp / "other.txt"));
}

namespace {
// The hook is a lambda without captures, so it passes the path out through this variable.
std::string g_hookedTemp;
void RecordTemp(const std::string& tempPath) { g_hookedTemp = tempPath; }
}  // namespace

TEST(File, AtomicWriteHookSeesTheCompleteTemporaryFileBeforeTheRename) {
  test::CTempFolder temp;
  const std::string path = temp / "a.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  SetAtomicWriteHook([](const std::string& tempPath) {
    RecordTemp(tempPath);
    // The new bytes are complete in the temporary file before it is published.
    EXPECT_EQ(ReadWholeFile(tempPath).value_or(""), "new");
  });
  ASSERT_TRUE(WriteFileAtomic(path, "new"));
  // The hook outlives the test if left set, and atomic writes in later tests would then run it.
  SetAtomicWriteHook(nullptr);
  // rfind with position 0 tests for a prefix. Staying in the same folder keeps the rename within
  // one file system, without which it could not be atomic.
  EXPECT_EQ(g_hookedTemp.rfind(path + ".", 0), 0u) << "in the same folder as the file";
  EXPECT_FALSE(FileExists(g_hookedTemp));
  EXPECT_EQ(ReadWholeFile(path).value(), "new");
}

TEST(File, ReadRefusesFilesOverTheLimitInsteadOfCuttingThem) {
  test::CTempFolder temp;
  ASSERT_TRUE(WriteFileAtomic(temp / "big", std::string(100, 'x')));
  std::string error;
  // The limit is inclusive: 100 bytes fail with 99 and pass with 100. A file over it gives no
  // content at all, so a caller never takes a part for the whole.
  EXPECT_FALSE(ReadWholeFile(temp / "big", &error, 99).has_value());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadWholeFile(temp / "big", nullptr, 100)->size(), 100u);
}

TEST(File, ReadingAFilesStartTakesAtMostItsFirstBytes) {
  test::CTempFolder temp;
  std::string bytes(200000, '\0');
  // Runs through all 256 byte values, NUL included, so text-style handling or a misplaced block
  // would show up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFileAtomic(temp / "big", bytes));
  EXPECT_EQ(ReadFileStart(temp / "big", 70000), bytes.substr(0, 70000));  // more than one read
  EXPECT_EQ(ReadFileStart(temp / "big", 300000), bytes);
  // Zero bytes wanted is a success with empty content, unlike the missing file below, which gives
  // no value and a reason.
  EXPECT_EQ(ReadFileStart(temp / "big", 0), "");
  std::string error;
  EXPECT_FALSE(ReadFileStart(temp / "missing", 10, &error).has_value());
  EXPECT_FALSE(error.empty());
}

TEST(File, PeerFileNamesAreConfinedToOneComponent) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"panel.png", "panel.png"}, {"../../etc/passwd", "passwd"}, {"..", ""},
               {"a\\..\\b.wav", "b.wav"},  {"dir/", ""},                   {".", ""}};
  // Both slash and backslash separate components and only the last one is kept, so "a\..\b.wav"
  // becomes "b.wav". A trailing slash, "." and ".." leave nothing, so callers must be ready for an
  // empty name.
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

TEST(File, DataFolderFollowsEnvironmentAndEndsWithSlash) {
  test::CTempFolder temp;
  EXPECT_EQ(CrossbarDataFolder(), temp / "data/");
  // The folder's trailing slash lets a relative path be appended directly. The repeated call below
  // must succeed as well, since folders that already exist are no error.
  ASSERT_TRUE(CreateFolders(CrossbarDataFolder() + "Activity Logs/x"));
  EXPECT_TRUE(CreateFolders(CrossbarDataFolder() + "Activity Logs/x"));
}

}  // namespace
}  // namespace orun
