/*
 * Builds mix plans from a world of eight connected sessions and checks two decisions: whether a
 * listener's sum needs the wide form, and which listeners may share one group. The tests write mix
 * sets, gains and shifts straight into the sessions, then build the plan and read it back per
 * listener.
 */
#include "server/session/CMixPlan.h"

#include <gtest/gtest.h>

#include "server/session/CClientSession.h"
#include "server/session/tests/SessionTestSupport.h"

namespace orun {
namespace {

class MixPlanTest : public ::testing::Test {
 protected:
  MixPlanTest() {
    for (int c = 0; c < 8; ++c) m_world.Connected(c);
  }
  void Hear(int listener, int talker, std::int8_t gain) {
    m_world.Session(listener).MixerMixSet().SetBit(static_cast<std::uint16_t>(talker));
    m_world.Session(listener).SetMixerGain(talker, gain);
  }
  const ListenerPlan& Built(int listener) {
    m_plan.Build(m_world.sessions);
    return m_plan.Listener(listener);
  }
  test::CSessionWorld m_world;
  CMixPlan m_plan;
};

// 32-bit sums only where full-scale sources cannot overflow them.
TEST_F(MixPlanTest, SumsAreWideOnlyWhereTheShiftsCouldOverflow32Bits) {
  // Adding up 2 to the power of each talker's shift explains the rows: one talker at 15 gives
  // 32768 and stays narrow, while two at 15, or one at 16, give 65536 and are wide. A gain of 8 on
  // an input shift of 8 counts as 16.
  const struct {
    const char* name;
    std::int8_t inputShift;
    std::int8_t gain;
    int talkers;
    bool wide;
  } cases[] = {
      {"seven unshifted talkers", 0, kNoSelectorGain, 7, false},
      {"one talker at the largest shift", 16, kNoSelectorGain, 1, true},
      {"one talker just below it", 15, kNoSelectorGain, 1, false},
      {"two talkers at 15", 15, kNoSelectorGain, 2, true},
      {"gain and input shift add up", 8, 8, 1, true},
      {"beyond 16 is bounded", 40, kNoSelectorGain, 1, true},
      {"quiet shifts stay narrow", -20, -3, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The world outlives the row, so the talkers of the row before must leave the mix set first.
    m_world.Session(0).MixerMixSet().SetAll(false);
    for (int t = 1; t <= c.talkers; ++t) {
      m_world.Session(t).InputShift() = c.inputShift;
      Hear(0, t, c.gain);
    }
    const ListenerPlan& plan = Built(0);
    EXPECT_EQ(plan.count, c.talkers);
    EXPECT_EQ(plan.wide, c.wide);
    EXPECT_GE(m_plan.SourcesOf(plan)[0].shift, -CMixPlan::kMaxShift);
    EXPECT_LE(m_plan.SourcesOf(plan)[0].shift, CMixPlan::kMaxShift);
  }
}

TEST_F(MixPlanTest, ListenersShareAGroupOnlyWithTheSameSourcesShiftsAndOutputShift) {
  for (int listener : {0, 1, 2, 3, 4}) Hear(listener, 7, kNoSelectorGain);
  Hear(2, 6, kNoSelectorGain);  // one more source
  m_world.Session(3).OutputShift() = 1;          // another output shift
  Hear(4, 7, 2);                                  // another gain for the same source
  m_plan.Build(m_world.sessions);
  // A group carries the index of a listener in it: 0 and 1 stay alike and share group 0, while 2,
  // 3 and 4 each differ in one respect and keep their own index.
  EXPECT_EQ(m_plan.Listener(1).group, 0);
  EXPECT_TRUE(m_plan.Listener(0).shared);
  for (int alone : {2, 3, 4}) {
    EXPECT_EQ(m_plan.Listener(alone).group, alone) << alone;
    EXPECT_FALSE(m_plan.Listener(alone).shared) << alone;
  }
  EXPECT_EQ(m_plan.Listener(5).group, -1) << "hears nobody";
}

}  // namespace
}  // namespace orun
