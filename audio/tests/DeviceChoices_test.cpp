/*
 * Checks how device names enter a choice box and come out again. AddFilterToComboBoxWithMoniker
 * puts a name and its reference into a CDeviceChoices, and the tests read the pairs back through
 * Items(), so a name parted from its reference shows up. The first box keeps the order of the
 * calls, the second is built sorted, and the last test takes the case-insensitive comparisons on
 * their own.
 */
#include "audio/DeviceChoices.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

TEST(DeviceChoices, SkipEmptyNamesTrimTrailingBlanksAndKeepTheReference) {
  CDeviceChoices box;
  struct Case {
    const char* name;
    const char* reference;
    bool added;
  };
  for (const Case& c : {Case{"Speaker  ", "sink.a", true}, Case{"", "sink.b", false}, Case{"   ", "sink.c", false},
                        Case{" Headset\t", "sink.d", true}}) {
    // Only the end is trimmed: "Speaker  " loses two blanks, " Headset\t" keeps its leading one,
    // and "   " shrinks to nothing and is refused like "".
    EXPECT_EQ(AddFilterToComboBoxWithMoniker(c.name, c.reference, box), c.added) << c.name;
  }
  ASSERT_EQ(box.Items().size(), 2u);
  EXPECT_EQ(box.Items()[0].name, "Speaker");
  EXPECT_EQ(box.Items()[0].reference, "sink.a");
  EXPECT_EQ(box.Items()[1].name, " Headset");
  EXPECT_EQ(box.Items()[1].reference, "sink.d");
  ReleaseComboBoxMonikers(box);
  EXPECT_TRUE(box.Items().empty());
}

}  // namespace
}  // namespace orun

namespace orun {
namespace {

std::vector<std::string> Names(const CDeviceChoices& box) {
  std::vector<std::string> names;
  for (const DeviceChoice& item : box.Items()) names.push_back(item.name);
  return names;
}

TEST(DeviceChoices, SortedBoxPlacesNamesIgnoringCaseAndKeepsEachReference) {
  CDeviceChoices box(true);
  // '(' comes before the letters in ASCII, so this entry at index 0 is in sorted place too.
  box.InsertAt(0, {"(None)", ""});
  for (const char* name : {"speaker", "Headset", "Alpha", "headset"}) {
    ASSERT_TRUE(AddFilterToComboBoxWithMoniker(name, std::string("ref.") + name, box));
  }
  // "Headset" and "headset" tie when case is ignored; the one added first stays first.
  EXPECT_EQ(Names(box), (std::vector<std::string>{"(None)", "Alpha", "Headset", "headset", "speaker"}));
  for (const DeviceChoice& item : box.Items()) {
    if (item.name != "(None)") {
      EXPECT_EQ(item.reference, "ref." + item.name);
    }
  }
  // Index 2 holds "Headset", which differs in case, so the exact search passes over it.
  EXPECT_EQ(box.FindExact("headset"), 3);
  EXPECT_EQ(box.FindExact("HEADSET"), -1);
  box.RemoveAt(1);
  box.RemoveAt(99);  // outside: ignored
  EXPECT_EQ(Names(box), (std::vector<std::string>{"(None)", "Headset", "headset", "speaker"}));
}

TEST(DeviceChoices, CaseInsensitiveComparisons) {
  EXPECT_TRUE(EqualsIgnoringCase("USB Audio CODEC", "usb audio codec"));
  EXPECT_FALSE(EqualsIgnoringCase("USB Audio CODEC", "USB Audio CODEC 2"));
  EXPECT_TRUE(StartsWithIgnoringCase("Realtek HD Audio", "realtek hd"));
  EXPECT_FALSE(StartsWithIgnoringCase("Realtek", "Realtek HD"));
  EXPECT_TRUE(StartsWithIgnoringCase("anything", ""));
}

}  // namespace
}  // namespace orun
