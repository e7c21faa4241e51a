#include "audio/ChannelNames.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

TEST(MakeChannelNamesUnique, NumbersSharedNamesInChannelOrderAndEndsUnique) {
  using Names = std::vector<std::string>;
  struct Case {
    Names in;
    Names out;
  };
  const Case cases[] = {
      {{"A", "B"}, {"A", "B"}},
      {{"N", "N"}, {"N (#1)", "N (#2)"}},
      {{"N", "M", "N", "N", "N"}, {"N (#1)", "M", "N (#2)", "N (#3)", "N (#4)"}},
      // A channel already called "N (#2)" keeps its name; the shared ones go round it.
      {{"N", "N (#2)", "N"}, {"N (#1)", "N (#2)", "N (#3)"}},
      {{"", ""}, {" (#1)", " (#2)"}},
  };
  for (const Case& c : cases) {
    Names names = c.in;
    MakeChannelNamesUnique(names);
    EXPECT_EQ(names, c.out);
  }
}

}  // namespace
}  // namespace orun
