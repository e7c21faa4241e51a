// The lineage of a file written before lineages were kept: the same file
// read again gives the same one, two files of a pair kept in step (one time
// of last change) give one lineage, each marked as an old file's, and an
// empty file never edited none.
#include <gtest/gtest.h>

#include <string>

#include "server/config/ConfigurationLineage.h"
#include "server/config/tests/ConfigurationReaderFixture.h"

namespace orun {
namespace {

std::string File(const char* information, const char* labelName) {
  std::string text = std::string("[FILE_INFORMATION]\r\nFILE_VERSION = 5\r\n") + information + "[SYSTEM_SETTINGS]\r\n";
  if (labelName != nullptr)
    text += std::string("[") + labelName + "]\r\nLABEL_ID = 10001\r\nLABEL_CATEGORY = ORUN_CLIENT\r\nLABEL_INDEX = 0\r\n" +
            "LABEL_TYPE = DSK_DESKTOP_PANEL\r\nLOGIN_NAME = \"" + labelName + "\"\r\n";
  return text + "[EOF]\r\n";
}

class ConfigurationLineage : public test::ConfigurationReader {
 protected:
  std::uint64_t LineageOf(const std::string& text) { return ReadBytes(test::Utf16File(text))->Lineage(); }
};

TEST_F(ConfigurationLineage, AFileWithoutOneGetsTheSameOneAtEveryReading) {
  const char* const timed = "LAST_CHANGE_TIME = 1797487907134\r\n";
  struct Case {
    const char* what;
    std::string file;
    std::string other;  // same lineage expected (empty: none to compare)
    std::string apart;  // another lineage expected
  };
  const Case cases[] = {
      {"a time of last change: the pair's one", File(timed, "alice"), File(timed, "bob"),
       File("LAST_CHANGE_TIME = 1797487907135\r\n", "alice")},
      {"labels, never edited: its text", File("", "alice"), "", File("", "bob")},
  };
  for (const Case& c : cases) {
    const std::uint64_t lineage = LineageOf(c.file);
    EXPECT_NE(lineage, 0u) << c.what;
    EXPECT_TRUE(IsOldFileLineage(lineage)) << c.what << ": marked as an old file's";
    EXPECT_EQ(LineageOf(c.file), lineage) << c.what << ": read again";
    if (!c.other.empty()) {
      EXPECT_EQ(LineageOf(c.other), lineage) << c.what;
    }
    EXPECT_NE(LineageOf(c.apart), lineage) << c.what;
  }
  EXPECT_EQ(LineageOf(File("", nullptr)), 0u) << "empty and never edited: every configuration descends from it";
  EXPECT_EQ(LineageOf(File("CONFIGURATION_LINEAGE = 00c0ffee12345678\r\n", "alice")), 0x00c0ffee12345678u);
  EXPECT_EQ(LineageOf(File("CONFIGURATION_LINEAGE = 80c0ffee12345678\r\n", "alice")), 0x80c0ffee12345678u)
      << "an old file's lineage, once saved, keeps its mark";
  EXPECT_NE(LineageOf(File("CONFIGURATION_LINEAGE = 0\r\n", "alice")), 0u)
      << "a lineage of 0 names none: the file gets one as a file without the line does";
}

}  // namespace
}  // namespace orun
