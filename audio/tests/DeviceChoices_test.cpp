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
