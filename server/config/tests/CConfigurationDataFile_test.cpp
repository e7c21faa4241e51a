// Saving SystemConfiguration.txt: atomic replacement, the archive of dated
// copies and a configuration at capacity.
#include "server/config/CConfigurationDataFile.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "common/log/CLogFile.h"
#include "platform/File.h"
#include "server/config/CAdoptedRecordsScope.h"
#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "server/config/tests/LargeConfiguration.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Sorted because readdir returns entries in no fixed order, so copies[0] and failure messages are
// repeatable. A folder that cannot be opened gives an empty list, the same as an empty folder.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An unreadable file yields a marker text instead of stopping the test, so a comparison with real
// file content fails and shows the marker.
std::string Read(const std::string& path) { return ReadWholeFile(path).value_or("<missing>"); }

// The fixture holds one configuration with a single client label, 10000, in its own temporary
// folder. A test changes that label's selector name to make the next save differ from the last.
class ConfigurationDataFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The archive folder must exist before the tests look into it, otherwise an empty listing
    // would not prove that no copy was made.
    ASSERT_TRUE(CreateFolders(m_archiveFolder));
    m_config.SetArchiveFolder(m_archiveFolder);
  }
  // Saves with a different selector name each time, so every save differs.
  void SaveNamed(const char* name) {
    m_config.SetSelectorNames(10000, kSelectorNameMain, name);
    // A failed ASSERT here returns from this helper only; the calling test records the failure and
    // goes on.
    ASSERT_EQ(m_config.WriteFile(), 0);
  }

  // Declaration order matters: the paths are built from m_folder, m_config from both, and m_client
  // by a call on m_config. Destruction runs the other way, so the configuration goes before its
  // folder.
  test::CTempFolder m_folder;
  std::string m_path = m_folder / CConfigurationDataFile::kFileName;
  std::string m_archiveFolder = m_folder / CConfigurationArchive::kFolderName;
  CConfigurationDataFile m_config{m_folder.Path(), m_path};
  std::int16_t m_client = test::AddLocalClient(m_config, 0, 10000, 10, "first");
};

TEST_F(ConfigurationDataFileTest, SaveReplacesTheFileAndLeavesNoTemporaryFileBehind) {
  SaveNamed("one");
  const std::string first = Read(m_path);
  SaveNamed("two");
  const std::string second = Read(m_path);
  EXPECT_NE(first, second);
  // The file is little-endian UTF-16, so it has to be decoded before a plain string can be found
  // in it. The quotes make the search match the whole name.
  EXPECT_NE(Utf16ToUtf8(LeBytesToUtf16(second)).find("\"two\""), std::string::npos);
  for (const std::string& name : FilesIn(m_folder.Path())) {
    // The trailing dot in the pattern matters: the saved file itself has no dot after .txt and
    // passes, while a name made by adding a further suffix would be caught.
    EXPECT_EQ(name.find("SystemConfiguration.txt."), std::string::npos) << "left behind: " << name;
  }
  EXPECT_TRUE(FilesIn(m_archiveFolder).empty()) << "no archive copy without a request";
}

// Uses the system clock, not the steady one, because the result is compared with edit times that
// are stamped from wall time.
std::uint64_t WallMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

TEST_F(ConfigurationDataFileTest, TheTimeOfTheLastEditIsSavedAndReadBackByTheNextRun) {
  // Starting from zero makes any stamp visible, whatever the fixture's own setup did to the time.
  m_config.SetLastChangeMs(0);
  {
    // The partner's records change nothing of the time.
    const CAdoptedRecordsScope adopted;
    // The same call stamps the time at its next use below; the scope object alive in this block is
    // what suppresses it here.
    m_config.OnLabelChanged(m_client);
  }
  EXPECT_EQ(m_config.LastChangeMs(), 0u);
  m_config.SetLastConnectTime(0, 1234567);  // not an edit
  EXPECT_EQ(m_config.LastChangeMs(), 0u);
  const std::uint64_t before = WallMs();
  m_config.OnLabelChanged(m_client);
  // The stamp must lie between two clock readings taken around the edit, which checks it without
  // knowing its exact value.
  const std::uint64_t stamped = m_config.LastChangeMs();
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, WallMs());
  ASSERT_EQ(m_config.WriteFile(), 0);

  // A second object on the same path plays the next run: it shares nothing with m_config but the
  // file.
  CConfigurationDataFile next(m_folder.Path(), m_path);
  ASSERT_EQ(next.ReadFile(), ConfigReadStatus::Read);
  EXPECT_EQ(next.LastChangeMs(), stamped);
  // A file written by an older version has no time: never edited as far as this one knows.
  m_config.SetLastChangeMs(0);
  ASSERT_EQ(m_config.WriteFile(), 0);
  // Reading again into the same object must replace the time it took from the first read, so zero
  // here also shows that the old stamp does not linger.
  ASSERT_EQ(next.ReadFile(), ConfigReadStatus::Read);
  EXPECT_EQ(next.LastChangeMs(), 0u);
}

// A lineage of zero means none yet. The first edit outside an adopted-records scope creates a
// nonzero one, later edits leave it alone, and it has to survive a save and a read.
TEST_F(ConfigurationDataFileTest, TheLineageIsBornAtTheFirstOwnEditKeptByLaterOnesAndSavedWithTheFile) {
  m_config.SetLineage(0);
  {
    const CAdoptedRecordsScope adopted;
    m_config.OnLabelChanged(m_client);
  }
  EXPECT_EQ(m_config.Lineage(), 0u) << "the partner's records make no configuration of this server's";
  m_config.OnLabelChanged(m_client);
  const std::uint64_t born = m_config.Lineage();
  EXPECT_NE(born, 0u);
  m_config.OnLabelChanged(m_client);
  EXPECT_EQ(m_config.Lineage(), born) << "an edit keeps the configuration's lineage";
  ASSERT_EQ(m_config.WriteFile(), 0);
  CConfigurationDataFile next(m_folder.Path(), m_path);
  ASSERT_EQ(next.ReadFile(), ConfigReadStatus::Read);
  EXPECT_EQ(next.Lineage(), born);
}

TEST_F(ConfigurationDataFileTest, AnEditIsLaterThanTheConfigurationItEditsWhateverThisMachinesClock) {
  // The configuration as a failover partner whose clock is an hour ahead
  // last changed it: this machine's edits still rank above it.
  const std::uint64_t partner = WallMs() + 3600 * 1000;
  m_config.SetLastChangeMs(partner);
  m_config.OnLabelChanged(m_client);
  const std::uint64_t first = m_config.LastChangeMs();
  // The stamp is the later of the clock and the previous time plus one. With the previous time
  // 3,600,000 ms ahead, the clock loses and the result is exactly partner + 1; the next edit adds
  // one more.
  EXPECT_EQ(first, partner + 1);
  m_config.OnLabelChanged(m_client);
  EXPECT_EQ(m_config.LastChangeMs(), first + 1);
  // A clock ahead of the configuration's time stamps its own.
  m_config.SetLastChangeMs(1000);
  const std::uint64_t before = WallMs();
  // With a previous time of 1000 the clock wins, so the stamp is the current time and not 1001.
  m_config.OnLabelChanged(m_client);
  EXPECT_GE(m_config.LastChangeMs(), before);
  EXPECT_LE(m_config.LastChangeMs(), WallMs());
}

TEST_F(ConfigurationDataFileTest, TheFileAndItsArchiveCopiesAreReadableByTheirOwnerOnly) {
  // The first save provides a file to keep; the second one, made with a request pending, copies it
  // into the archive.
  SaveNamed("one");
  m_config.RequestArchive();
  SaveNamed("two");
  struct stat st {};
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permission bits: read and write
  // for the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds every password";
  const std::vector<std::string> copies = FilesIn(m_archiveFolder);
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_EQ(stat((m_archiveFolder + "/" + copies[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigurationDataFileTest, ArchiveRequestKeepsTheReplacedFileOnce) {
  m_config.RequestArchive();
  SaveNamed("one");  // nothing to keep yet; the request is used up
  // The request is cleared even though there was no file to copy. Were it kept, the next save
  // would archive without being asked.
  EXPECT_FALSE(m_config.IsArchiveRequested());
  EXPECT_TRUE(FilesIn(m_archiveFolder).empty());

  const std::string before = Read(m_path);
  m_config.RequestArchive();
  SaveNamed("two");
  const std::vector<std::string> copies = FilesIn(m_archiveFolder);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(m_config.LastArchivePath(), m_archiveFolder + "/" + copies[0]);
  EXPECT_EQ(Read(m_config.LastArchivePath()), before) << "the copy holds the file as it was";
  EXPECT_EQ(copies[0].rfind("SystemConfiguration_", 0), 0u);
  // Comparing lengths checks the padded date and time without knowing the clock: 20 characters of
  // prefix, 10 of date, 1 separator, 5 of time and 4 of extension make 40. A numbered suffix would
  // be longer.
  EXPECT_EQ(copies[0].size(), std::string("SystemConfiguration_2016-10-23_14-05.txt").size());

  SaveNamed("three");
  EXPECT_EQ(FilesIn(m_archiveFolder).size(), 1u) << "the second save of a request archives nothing";
}

TEST_F(ConfigurationDataFileTest, ArchivedSavesWithinOneMinuteNeverOverwriteACopy) {
  SaveNamed("v0");
  std::vector<std::string> replaced;
  for (const char* name : {"v1", "v2", "v3"}) {
    // Each round notes the content about to be replaced, so the expected copies are v0, v1 and v2;
    // v3 stays the live file.
    replaced.push_back(Read(m_path));
    m_config.RequestArchive();
    SaveNamed(name);
  }
  const std::vector<std::string> copies = FilesIn(m_archiveFolder);
  ASSERT_EQ(copies.size(), 3u);
  std::multiset<std::string> kept;
  for (const std::string& copy : copies) kept.insert(Read(m_archiveFolder + "/" + copy));
  // Multisets compare content regardless of file name order, and a copy that was overwritten or
  // stored twice would show up as a difference.
  EXPECT_EQ(kept, std::multiset<std::string>(replaced.begin(), replaced.end()));
}

// A fixed time is passed in, so the names are predictable. Copy number 1 has no suffix; with
// numbers 1 and 2 taken, the next copy ends in _3.
TEST(CConfigurationArchive, TakesTheNextFreeNameOfTheMinute) {
  test::CTempFolder folder;
  CConfigurationArchive archive;
  archive.SetFolder(folder.Path());
  const LocalTime when{2016, 10, 23, 14, 5};
  EXPECT_EQ(archive.CopyPath(when, 1), folder / "SystemConfiguration_2016-10-23_14-05.txt");
  ASSERT_TRUE(WriteFileAtomic(archive.CopyPath(when, 1), "older"));
  ASSERT_TRUE(WriteFileAtomic(archive.CopyPath(when, 2), "old"));
  ASSERT_TRUE(WriteFileAtomic(folder / "live.txt", "live"));
  std::string kept;
  ASSERT_TRUE(archive.KeepCopy(folder / "live.txt", when, &kept));
  EXPECT_EQ(kept, folder / "SystemConfiguration_2016-10-23_14-05_3.txt");
  EXPECT_EQ(Read(kept), "live");
  EXPECT_EQ(Read(archive.CopyPath(when, 1)), "older");
  EXPECT_EQ(Read(archive.CopyPath(when, 2)), "old");
  EXPECT_EQ(Read(folder / "live.txt"), "live") << "the live file stays where it is";

  CConfigurationArchive none;
  EXPECT_FALSE(none.KeepCopy(folder / "live.txt", when)) << "no folder, no copy";
  // A source file that does not exist is reported as false, even with a folder set.
  EXPECT_FALSE(archive.KeepCopy(folder / "missing.txt", when));
}

TEST_F(ConfigurationDataFileTest, WithoutAnArchiveFolderTheFileIsReplacedWithoutACopy) {
  SaveNamed("one");
  m_config.SetArchiveFolder("");
  m_config.RequestArchive();
  SaveNamed("two");
  EXPECT_TRUE(FilesIn(m_archiveFolder).empty());
  // The request is used up although nothing was copied, and SaveNamed has already checked that the
  // save itself succeeded.
  EXPECT_FALSE(m_config.IsArchiveRequested());
}

// SIGKILL cannot be caught, so no destructor or cleanup code runs, just as when the process is
// killed from outside.
void KillSelf(const std::string&) { raise(SIGKILL); }

TEST_F(ConfigurationDataFileTest, SaveKilledBetweenWriteAndRenameLeavesTheOldFileWhole) {
  SaveNamed("old");
  const std::string old = Read(m_path);
  // The child works on its own copy of memory, so the hook and the name "new" set there do not
  // reach the parent; the two share just the files on disk.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child dies after its temporary file is complete and flushed, just
    // before the rename that would publish it.
    SetAtomicWriteHook(&KillSelf);
    m_config.RequestArchive();
    m_config.SetSelectorNames(10000, kSelectorNameMain, "new");
    (void)m_config.WriteFile();
    // Reaching this line means the hook did not fire. _exit then skips destructors, which would
    // otherwise remove the temporary folder the parent still uses, and the normal exit status
    // fails the signal check below.
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save went past the rename";
  EXPECT_EQ(Read(m_path), old);
  // The archive copy made before the write is the old file too; nothing was moved away.
  for (const std::string& copy : FilesIn(m_archiveFolder)) EXPECT_EQ(Read(m_archiveFolder + "/" + copy), old);
  // The next save still works.
  SaveNamed("after");
  // The killed child had no chance to remove its temporary file, so this also shows that such a
  // leftover does not block a later save.
  EXPECT_NE(Utf16ToUtf8(LeBytesToUtf16(Read(m_path))).find("\"after\""), std::string::npos);
}

TEST_F(ConfigurationDataFileTest, FailedSaveReportsTheErrorAndKeepsTheConfiguration) {
  CConfigurationDataFile unwritable(m_folder.Path(), m_folder / "no-such-folder/SystemConfiguration.txt");
  // The capture has to exist before WriteFile runs in order to see the error line it logs.
  test::CTraceCapture trace;
  // The parent folder of the path does not exist, so opening fails with ENOENT, and the caller
  // gets that errno converted to a result code.
  EXPECT_EQ(unwritable.WriteFile(), HresultFromErrno(ENOENT));
  EXPECT_NE(trace.All().find("ERROR: Unable to open configuration file for writing"), std::string::npos);
}

TEST(ConfigurationDataFileSize, ConfigurationAtCapacityIsWrittenAndMeasured) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "one thread and 20 MB of text: a sanitizer adds only minutes here";
#endif
  test::CTempFolder folder;
  CConfigurationDataFile config(folder.Path(), folder / CConfigurationDataFile::kFileName);
  test::BuildLargeConfiguration(config, {});
  // Confirms that the build really filled the label table; otherwise the size and time below would
  // describe a smaller configuration.
  ASSERT_EQ(config.RecordCount(), kMaxLabels);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(config.WriteFile(), 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t bytes = GetFileStamp(config.FilePath())->size;
  std::printf("1000 clients x 16 selectors, 20000 labels: %llu bytes in %.1f ms\n",
              static_cast<unsigned long long>(bytes), ms);
  // Size and duration go into the test report as figures to follow; no limit is checked, so a slow
  // machine does not fail the test.
  RecordProperty("bytes", std::to_string(bytes));
  RecordProperty("milliseconds", std::to_string(ms));
  // The first two bytes are cut off before decoding, so the text starts after them.
  const std::string text = Utf16ToUtf8(LeBytesToUtf16(Read(config.FilePath()).substr(2)));
  EXPECT_NE(text.find("[user0999]"), std::string::npos);
  EXPECT_NE(text.find("[_t.2.pl.609_]"), std::string::npos) << "the last RTS label";
  // The end marker is 5 characters plus carriage return and line feed, 7 in all. Finding it last
  // shows that the file was written to its end.
  EXPECT_EQ(text.substr(text.size() - 7), "[EOF]\r\n");
}

}  // namespace
}  // namespace orun
