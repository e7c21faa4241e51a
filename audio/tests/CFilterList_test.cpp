/*
 * Fills the list with names and checks its indices, its limit of 200, the name search, and that a
 * release empties it for use from index 0 again.
 */
#include "audio/CFilterList.h"

#include <gtest/gtest.h>

#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

TEST(CFilterList, The201stNameOverflowsAndTheListKeeps200) {
  test::CTraceCapture trace;
  CFilterList list;
  for (int i = 0; i < CFilterList::kCapacity; ++i) ASSERT_EQ(list.Add("device " + std::to_string(i)), i);
  EXPECT_EQ(list.Add("one too many"), -1);
  EXPECT_EQ(trace.Count("CFilterList overflow!"), 1);
  EXPECT_EQ(list.Count(), CFilterList::kCapacity);
  EXPECT_EQ(list.Name(199), "device 199");
  EXPECT_EQ(list.Find(-1, "one too many"), -1);
}

TEST(CFilterList, FindsTheFirstEqualNameFromTheStart) {
  CFilterList list;
  for (const char* name : {"Speaker", "Headset", "Speaker", "Line"}) list.Add(name);
  struct Case {
    int start;
    const char* name;
    int expected;
  };
  // The search begins at the start index itself, and -1 means from the beginning: from 1 the name
  // at 2 is found, from 3 none. Names match by exact case, and an empty name matches none of
  // these.
  for (const Case& c : {Case{-1, "Speaker", 0}, Case{0, "Speaker", 0}, Case{1, "Speaker", 2}, Case{3, "Speaker", -1},
                        Case{-1, "Line", 3}, Case{9, "Line", -1}, Case{-1, "speaker", -1}, Case{-1, "", -1}}) {
    EXPECT_EQ(list.Find(c.start, c.name), c.expected) << c.start << " " << c.name;
  }
}

TEST(CFilterList, KeepsReferencesUntilReleased) {
  CFilterList list;
  const int index = list.Add("Speaker");
  list.SetMoniker(index, "alsa_output.pci");
  list.SetMoniker(7, "ignored outside the names");
  EXPECT_EQ(list.Moniker(index), "alsa_output.pci");
  EXPECT_EQ(list.Moniker(7), "");
  ReleaseFilterList(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Find(-1, "Speaker"), -1);
  // The new name takes index 0 and must not inherit the moniker set there before the release.
  EXPECT_EQ(list.Add("Again"), 0);
  EXPECT_EQ(list.Moniker(0), "");
}

}  // namespace
}  // namespace orun
