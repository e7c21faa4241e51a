// Remote matrices' connection bits: marked at once, unmarked only after
// 10 s of reported silence, and the time to the next unmarking (the
// trunking thread sleeps until then).
#include "server/links/CTelexSystemConnections.h"

#include <gtest/gtest.h>

#include "common/base/CBitSet.h"
#include "platform/Clock.h"

namespace orun {
namespace {

TEST(TelexSystemConnections, AMatrixSilentUnderTenSecondsKeepsItsBit) {
  CBitSet systems(1000);
  std::atomic<std::uint8_t> changed{0};
  CManualClock clock;
  CTelexSystemConnections connections(systems, changed, clock);

  connections.SetSystemTalking(2, true);
  connections.SetSystemTalking(5, true);
  EXPECT_TRUE(systems.TestBit(34));
  EXPECT_EQ(changed.exchange(0), 1);

  EXPECT_EQ(connections.MsUntilNextDelayEnds(), UINT64_MAX) << "no delay";

  // Matrix 2 silent for 9.9 s, then talking again: kept, nothing changed.
  connections.SetSystemTalking(2, false);
  EXPECT_EQ(connections.MsUntilNextDelayEnds(), 10000u);
  clock.AdvanceMs(9900);
  connections.CheckSystemDisconnectDelays();
  EXPECT_EQ(connections.MsUntilNextDelayEnds(), 100u);
  connections.SetSystemTalking(2, true);
  clock.AdvanceMs(5000);
  connections.CheckSystemDisconnectDelays();
  EXPECT_TRUE(systems.TestBit(34));
  EXPECT_EQ(changed.load(), 0);

  // Matrix 5 silent for 10 s: unmarked; matrix 2 silent 4 s later ends last.
  connections.SetSystemTalking(5, false);
  clock.AdvanceMs(4000);
  connections.SetSystemTalking(2, false);
  clock.AdvanceMs(5999);
  connections.CheckSystemDisconnectDelays();
  EXPECT_TRUE(systems.TestBit(37));
  EXPECT_EQ(connections.MsUntilNextDelayEnds(), 1u);
  clock.AdvanceMs(1);
  EXPECT_EQ(connections.MsUntilNextDelayEnds(), 0u);
  connections.CheckSystemDisconnectDelays();
  EXPECT_EQ(connections.MsUntilNextDelayEnds(), 4000u) << "matrix 2's delay";
  connections.SetSystemTalking(2, true);
  EXPECT_EQ(connections.MsUntilNextDelayEnds(), UINT64_MAX) << "cancelled";
  EXPECT_FALSE(systems.TestBit(37));
  EXPECT_EQ(changed.exchange(0), 1);

  connections.SetSystemTalking(31, true);  // not a remote matrix number
  EXPECT_FALSE(systems.TestBit(63));
  connections.ClearAll();
  EXPECT_FALSE(systems.TestBit(34));
  EXPECT_EQ(changed.load(), 1);
}

}  // namespace
}  // namespace orun
