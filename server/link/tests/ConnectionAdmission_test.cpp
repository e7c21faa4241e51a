#include "server/link/CConnectionAdmission.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

// Each row is one connection asked for in order: 2 per address, 6 in all,
// 2 of them kept for addresses holding none.
TEST(ConnectionAdmission, AnAddressHoldingConnectionsLeavesTheReserveToOthers) {
  CConnectionAdmission admission(2, 6, 2);
  struct Row {
    const char* address;
    bool admitted;
  };
  const Row rows[] = {
      {"a", true},  {"a", true},  {"a", false},  // its own bound
      {"b", true},  {"b", true},                 // 4 held: the reserve is what is left
      {"c", true},                               // a first connection takes a reserved place
      {"c", false},                              // a second one does not
      {"d", true},                               // nor does it keep the last from a newcomer
      {"e", false},                              // all 6 held
  };
  for (const Row& row : rows) EXPECT_EQ(admission.Admit(row.address), row.admitted) << row.address;
  admission.Release("a");
  EXPECT_TRUE(admission.Admit("e")) << "a released place is free again";
  admission.Release("b");
  EXPECT_FALSE(admission.Admit("b")) << "b holds one, and only reserved places are free";
  EXPECT_TRUE(admission.Admit("f"));
}

TEST(ConnectionAdmission, ReleasingWhatWasNeverAdmittedChangesNothing) {
  CConnectionAdmission admission(1, 1, 0);
  admission.Release("x");
  EXPECT_TRUE(admission.Admit("a"));
  EXPECT_FALSE(admission.Admit("b"));
}

}  // namespace
}  // namespace orun
