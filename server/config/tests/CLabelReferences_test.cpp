/*
 * Checks the text by which the configuration file names a label. Each test creates labels in a
 * temporary folder's configuration and asks GetLabelReference for their names. A client is written
 * by its login name where that name fits the file's syntax and no lower client holds it; otherwise
 * it gets a generated form between underscores, as the other kinds of label do.
 */
#include "server/config/CLabelReferences.h"

#include <gtest/gtest.h>

#include "server/config/CConfigurationDataFile.h"
#include "server/config/tests/ConfigurationFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

class LabelReferencesTest : public testing::Test {
 protected:
  // The folder is declared first because m_config is built from its path; destruction runs the
  // other way round, so the folder outlives the configuration.
  test::CTempFolder m_folder;
  CConfigurationDataFile m_config{m_folder.Path(), m_folder / "SystemConfiguration.txt"};
};

TEST_F(LabelReferencesTest, EveryKindOfLabelHasItsOwnForm) {
  struct Row {
    int category, system, kind, number;
    const char* reference;
  };
  // For local labels system 0 gives no system part, as in _relay.12_, while system 2 gives
  // _v.2.relay.1_.
  const Row rows[] = {
      {kSystemLocal, 0, kKindPartyLine, 7, "_pl.7_"},         {kSystemLocal, 0, kKindFixedGroup, 99, "_group.99_"},
      {kSystemLocal, 0, kKindRoute, 4, "_route.4_"},          {kSystemLocal, 0, kKindRelay, 12, "_relay.12_"},
      {kSystemLocal, 5, kKindClient, 3, "_v.5.client.3_"},    {kSystemLocal, 31, kKindPartyLine, 49, "_v.31.pl.49_"},
      {kSystemLocal, 2, kKindRelay, 1, "_v.2.relay.1_"}, {kSystemRts, 30, 8, 959, "_t.30.ifbat.959_"},
      {kSystemRts, 0, 0, 0, "_t.0.port.0_"},                  {kSystemDelec, 5, 63, 199, "_d.5.ch.63.key.199_"},
  };
  int id = 20000;
  for (const Row& row : rows) {
    ASSERT_GE(m_config.CreateLabelWithId(row.category, row.system, row.kind, row.number, id), 0) << row.reference;
    const std::string reference = m_config.GetLabelReference(id++);
    EXPECT_EQ(reference, row.reference);
    EXPECT_LE(reference.size(), 20u);
  }
  EXPECT_EQ(m_config.GetLabelReference(29999), "_invalid.29999_");
  EXPECT_EQ(m_config.GetLabelReference(12), "_invalid.12_") << "a client index without a label";
}

TEST_F(LabelReferencesTest, LoginNamesThatWouldBreakTheFileFallBackToTheClientNumber) {
  const char* bad[] = {"",      "EOF",       "FILE_INFORMATION", "System",   "%ClientDefaults%", "_pl.0_",
                       "_x_",   "_spacer_",  "~Main~",           "a,b",      "a]b",              "[x",
                       "q\"t",  " lead",     "trail ",           "tab\there", "line\r\nbreak"};
  int client = 0;
  for (const char* name : bad) {
    test::AddLocalClient(m_config, client, 10000 + client, 10, name);
    EXPECT_EQ(m_config.GetLabelReference(10000 + client), "_client." + std::to_string(client) + "_") << name;
    ++client;
  }
  // An underscore at one end only, or a reserved word with more characters, is allowed. These
  // names are looked up by client index, the ones above by label id; both reach the label.
  const char* good[] = {"Studio A", "bob", "_lead", "trail_", "\xc3\xa9t\xc3\xa9", "EOF2"};
  for (const char* name : good) {
    test::AddLocalClient(m_config, client, 10000 + client, 10, name);
    EXPECT_EQ(m_config.GetLabelReference(client), name);
    ++client;
  }
}

TEST_F(LabelReferencesTest, ADuplicateLoginNameKeepsOnlyTheLowestClient) {
  // The higher number is added first, so client 12 must take the name from a client that was there
  // before it.
  test::AddLocalClient(m_config, 40, 10040, 10, "bob");
  test::AddLocalClient(m_config, 12, 10012, 10, "bob");
  EXPECT_EQ(m_config.GetLabelReference(10012), "bob");
  EXPECT_EQ(m_config.GetLabelReference(10040), "_client.40_");
  // Stale credentials of a number without a label take no name away.
  SetWideField(m_config.Credentials().Get(5)->loginName, "alice");
  test::AddLocalClient(m_config, 41, 10041, 10, "alice");
  EXPECT_EQ(m_config.GetLabelReference(10041), "alice");
}

}  // namespace
}  // namespace orun
