/*
 * Checks the delay that a login throttle returns for each refused login, counted separately for
 * each address. A manual clock replaces the process clock around every test, so quiet time passes
 * at once and no test sleeps. Delays are compared as plain numbers.
 */
#include "server/link/CLoginThrottle.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"

namespace orun {
namespace {

constexpr std::uint32_t kGuesser = 0x0A00000Au;
constexpr std::uint32_t kOther = 0x0B00000Bu;

class LoginThrottle : public testing::Test {
 protected:
  void SetUp() override { SetProcessClock(&m_clock); }
  void TearDown() override { SetProcessClock(nullptr); }
  CManualClock m_clock;
  CLoginThrottle m_throttle;
};

TEST_F(LoginThrottle, EachRefusalFromAnAddressWaitsLongerUpToASecond) {
  std::vector<std::uint32_t> delays;
  for (int i = 0; i < 7; ++i) delays.push_back(m_throttle.NoteRefusal(kGuesser));
  EXPECT_EQ(delays, (std::vector<std::uint32_t>{50, 100, 200, 400, 800, 1000, 1000}));
  EXPECT_EQ(m_throttle.NoteRefusal(kOther), 50u) << "other addresses are not slowed down";
}

TEST_F(LoginThrottle, ARightPasswordOrAQuietMinuteStartsTheAddressAfresh) {
  for (int i = 0; i < 4; ++i) (void)m_throttle.NoteRefusal(kGuesser);
  m_throttle.NoteSuccess(kGuesser);
  EXPECT_EQ(m_throttle.NoteRefusal(kGuesser), 50u);
  (void)m_throttle.NoteRefusal(kGuesser);
  m_clock.AdvanceMs(CLoginThrottle::kForgetAfterMs - 1);
  // The third refusal since the success, after 50 and 100. One millisecond short of the limit the
  // count still stands, so it doubles to 200.
  EXPECT_EQ(m_throttle.NoteRefusal(kGuesser), 200u);
  m_clock.AdvanceMs(CLoginThrottle::kForgetAfterMs);
  EXPECT_EQ(m_throttle.NoteRefusal(kGuesser), 50u);
}

TEST_F(LoginThrottle, ManyAddressesNeverGrowTheTablePastItsBound) {
  for (std::uint32_t a = 0; a < CLoginThrottle::kMaxAddresses + 100; ++a) {
    // Gives each address its own time, so which entry is oldest is never a tie.
    m_clock.AdvanceMs(1);
    (void)m_throttle.NoteRefusal(a);
  }
  // The first addresses were forgotten to make room: they start again.
  EXPECT_EQ(m_throttle.NoteRefusal(0), 50u);
  // The newest address kept its entry, so its second refusal doubles to 100.
  EXPECT_EQ(m_throttle.NoteRefusal(CLoginThrottle::kMaxAddresses + 99), 100u);
}

}  // namespace
}  // namespace orun
