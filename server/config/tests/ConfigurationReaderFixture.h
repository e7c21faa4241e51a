#pragma once
// The reader tests' fixture: a temporary folder holding the configuration
// file and its archive folder, bytes written as the file and read into a new
// configuration, and the file a configuration writes.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "platform/Text.h"
#include "server/config/CConfigurationDataFile.h"
#include "tests/support/TempFolder.h"

namespace orun::test {

inline std::string Utf16File(std::string_view utf8) { return "\xFF\xFE" + Utf16ToLeBytes(Utf8ToUtf16(utf8)); }

class ConfigurationReader : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    ASSERT_TRUE(CreateFolders(m_archive));
  }

  std::unique_ptr<CConfigurationDataFile> Make() {
    auto config = std::make_unique<CConfigurationDataFile>(m_folder.Path(), m_path);
    config->SetArchiveFolder(m_archive);
    return config;
  }
  // Writes bytes as the file and reads them into a new configuration.
  std::unique_ptr<CConfigurationDataFile> ReadBytes(const std::string& bytes,
                                                    ConfigReadStatus expected = ConfigReadStatus::Read) {
    EXPECT_TRUE(WriteFileAtomic(m_path, bytes));
    auto config = Make();
    EXPECT_EQ(config->ReadFile(), expected) << config->ReadError();
    return config;
  }
  std::string Written(CConfigurationDataFile& config) {
    EXPECT_EQ(config.WriteFile(), 0);
    return ReadWholeFile(m_path).value_or("<missing>");
  }
  // Write, read back, write again: the two files must be the same bytes.
  void ExpectRoundTrip(CConfigurationDataFile& config) {
    const std::string first = Written(config);
    auto back = ReadBytes(first);
    const std::string second = Written(*back);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second) << "first difference at byte " << std::mismatch(first.begin(), first.end(), second.begin()).first - first.begin();
  }
  int ArchiveCopies() const {
    int n = 0;
    if (DIR* dir = opendir(m_archive.c_str())) {
      while (const dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
      closedir(dir);
    }
    return n;
  }

  test::CTempFolder m_folder;
  std::string m_path = m_folder / CConfigurationDataFile::kFileName;
  std::string m_archive = m_folder / CConfigurationArchive::kFolderName;
};

}  // namespace orun::test
