// Remote matrices' connection bits: marked at once, unmarked only after
// 10 s of reported silence.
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

  // Matrix 2 silent for 9.9 s, then talking again: kept, nothing changed.
  connections.SetSystemTalking(2, false);
  clock.AdvanceMs(9900);
  connections.CheckSystemDisconnectDelays();
  connections.SetSystemTalking(2, true);
  clock.AdvanceMs(5000);
  connections.CheckSystemDisconnectDelays();
  EXPECT_TRUE(systems.TestBit(34));
  EXPECT_EQ(changed.load(), 0);

  // Matrix 5 silent for 10 s: unmarked.
  connections.SetSystemTalking(5, false);
  clock.AdvanceMs(9999);
  connections.CheckSystemDisconnectDelays();
  EXPECT_TRUE(systems.TestBit(37));
  clock.AdvanceMs(1);
  connections.CheckSystemDisconnectDelays();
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
