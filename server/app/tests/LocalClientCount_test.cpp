/*
 * Checks that the process-wide client count follows the handler services' adjustments and that its
 * 16-bit form is clamped at both ends.
 */
#include "server/link/LocalClientCount.h"

#include <gtest/gtest.h>

#include "server/app/CClientHandlerServices.h"

namespace orun {
namespace {

TEST(LocalClientCount, FollowsLoginsAndLogoutsAndTravelsAsSixteenBits) {
  const int before = ProcessLocalClientCount();
  IClientHandlerServices& services = ServerClientHandlerServices();
  services.AdjustLocalClientCount(+1);
  services.AdjustLocalClientCount(+1);
  EXPECT_EQ(ProcessLocalClientCount(), before + 2);
  services.AdjustLocalClientCount(-1);
  EXPECT_EQ(ProcessLocalClientCount(), before + 1);
  services.AdjustLocalClientCount(-1);
  EXPECT_EQ(ProcessLocalClientCount16(), before);

  // Whatever the starting count, this brings it to 70000, above the 16-bit maximum of 65535;
  // subtracting 70001 then leaves -1, and adding 1 + before restores it.
  AdjustProcessLocalClientCount(70000 - before);
  EXPECT_EQ(ProcessLocalClientCount16(), 0xFFFF);
  AdjustProcessLocalClientCount(-70001);
  EXPECT_EQ(ProcessLocalClientCount16(), 0);  // never a wrapped count
  AdjustProcessLocalClientCount(1 + before);
  EXPECT_EQ(ProcessLocalClientCount(), before);
}

}  // namespace
}  // namespace orun
