// Which partner configuration descends from the one held: one
// configuration, one over none, a partner that names none, and two files
// written before lineages whatever their times (the two sides' times of a
// pair could drift apart); a file of that kind and a configuration born
// since are kept apart.
#include <gtest/gtest.h>

#include <cstdint>

#include "server/config/ConfigurationLineage.h"
#include "server/failover/ConfigurationRank.h"

namespace orun {
namespace {

TEST(ConfigurationRank, APartnerConfigurationDescendsFromTheSameOneNoneOrAnOldFileOverAnOldFile) {
  const std::uint64_t born = NewConfigurationLineage();
  const std::uint64_t bornElsewhere = NewConfigurationLineage();
  const std::uint64_t oldFile = LineageOfUnmarkedFile(1797487907134, true, u"");
  const std::uint64_t oldFileLaterSaved = LineageOfUnmarkedFile(1797487999000, true, u"");
  const std::uint64_t handWritten = LineageOfUnmarkedFile(0, true, u"[alice]");
  ASSERT_NE(oldFile, oldFileLaterSaved);
  struct Case {
    const char* what;
    PartnerLineage partner;
    std::uint64_t own;
    bool descends;
  };
  const Case cases[] = {
      {"one configuration", {true, born}, born, true},
      {"over an empty one never edited", {true, born}, 0, true},
      {"a partner that names none", {false, 0}, born, true},
      {"two born apart", {true, bornElsewhere}, born, false},
      {"two old files saved at other times", {true, oldFileLaterSaved}, oldFile, true},
      {"an old file and a hand-written one", {true, handWritten}, oldFile, true},
      {"an old file over one born since", {true, oldFile}, born, false},
      {"one born since over an old file", {true, born}, oldFile, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DescendsFrom(c.partner, c.own), c.descends) << c.what;
  for (int i = 0; i < 64; ++i) EXPECT_FALSE(IsOldFileLineage(NewConfigurationLineage())) << "a new identity is unmarked";
}

}  // namespace
}  // namespace orun
