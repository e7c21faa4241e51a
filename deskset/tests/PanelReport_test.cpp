/*
 * Checks the text reports on the panel's keys and on the statistics fields, first as strings and
 * then as written files. A test puts known values into the key view or the statistics logic, reads
 * the report line by line and looks for those values. The writers take their path from the
 * environment variable named by kPanelReportVariable. That variable belongs to the whole process,
 * so it is set just around the write and removed again.
 */
#include "deskset/PanelReport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "client/CStatisticsLogic.h"
#include "deskset/tests/DesksetDlgRig.h"
#include "platform/File.h"

namespace orun {
namespace {

TEST(PanelReport, ListsEveryLaidOutKeyWithItsRectangleBitsLegendLinesFaceAndLegend) {
  test::CDesksetDlgRig rig;
  rig.Started();
  rig.keys.SetPictureAndParts(25, 2, 2);
  rig.keys.SetLegend(25, 0, "Studio A");
  rig.keys.SetLegend(25, 2, "T");
  rig.keys.ActivateKey(25);
  rig.keys.LatchOn(25, 1);
  rig.keys.StartBlink(25, 250, 250);
  rig.keys.SetColumns(4);
  rig.keys.Layout(CPanelKeyView::kAll, -1, -1);
  const std::string text = PanelReportText(rig.keys);
  std::istringstream lines(text);
  std::string line;
  std::vector<int> indexes;
  while (std::getline(lines, line)) {
    int index = -1, left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d %d", &index, &left, &top, &right, &bottom), 5) << line;
    EXPECT_LT(left, right) << line;
    EXPECT_LT(top, bottom) << line;
    indexes.push_back(index);
    if (index == 25) {
      const std::string bits = " " + std::to_string(rig.keys.Key(25).PartBits()) + " 5 2/";
      EXPECT_NE(rig.keys.Key(25).PartBits(), 0u);
      EXPECT_NE(line.find(bits), std::string::npos) << "the part on, legend lines 0 and 2, picture 2: " << line;
      EXPECT_NE(line.find("\"Studio A\" blink"), std::string::npos) << line;
    }
  }
  for (int k : {0, 1, 2, 3, 5, 7, 8, 9, 10, 25}) {
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), k), indexes.end()) << "key " << k << "\n" << text;
  }
  for (int k : {6, 13, 23}) EXPECT_EQ(std::find(indexes.begin(), indexes.end(), k), indexes.end()) << k;

  const std::string path = rig.temp / "report.txt";
  setenv(kPanelReportVariable, path.c_str(), 1);
  EXPECT_TRUE(WritePanelReport(rig.keys));
  unsetenv(kPanelReportVariable);
  // A file that was not written reads as empty text, which differs from the report and fails the
  // check.
  EXPECT_EQ(ReadWholeFile(path).value_or(""), text);
}

TEST(PanelReport, StatisticsReportHoldsEveryFieldBesideThePanelReport) {
  namespace Id = StatisticsControlId;
  CStatisticsLogic statistics;
  statistics.SetClientName("Alice");
  PanelStatistics figures;
  figures.receiveBytesBeforeDecoding = 1000;
  statistics.Refresh(figures);
  // The figure shown comes from the difference between two refreshes, so the first one only sets
  // the starting count. 9000 - 1000 = 8000 bytes are 64000 bits, shown as "64.000".
  figures.receiveBytesBeforeDecoding += 8000;
  statistics.Refresh(figures);
  const std::string text = StatisticsReportText(statistics);
  std::istringstream lines(text);
  std::string line;
  std::vector<int> ids;
  while (std::getline(lines, line)) {
    int id = 0;
    char quote = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %c", &id, &quote), 2) << line;
    EXPECT_EQ(quote, '"') << line;
    EXPECT_EQ(line.back(), '"') << line;
    ids.push_back(id);
  }
  EXPECT_EQ(ids.size(), CStatisticsLogic::kFieldCount) << text;
  // A search with rfind from position 0 can match only at the very start, so the client name must
  // be the first line.
  EXPECT_EQ(text.rfind(std::to_string(Id::kClientName) + " \"Alice\"\n", 0), 0u) << text;
  EXPECT_NE(text.find(std::to_string(Id::kReceiveBeforeDecoding) + " \"64.000\"\n"), std::string::npos) << text;

  test::CTempFolder temp;
  const std::string path = temp / "report.txt";
  setenv(kPanelReportVariable, path.c_str(), 1);
  EXPECT_TRUE(WriteStatisticsReport(statistics));
  unsetenv(kPanelReportVariable);
  EXPECT_EQ(ReadWholeFile(path + kStatisticsReportSuffix).value_or(""), text);
  EXPECT_FALSE(ReadWholeFile(path).has_value()) << "the panel's own report is left alone";
}

}  // namespace
}  // namespace orun
