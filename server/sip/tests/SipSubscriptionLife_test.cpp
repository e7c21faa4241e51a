/*
 * Checks how a subscription's life in seconds is read from two texts: the Expires value of a 2xx,
 * which falls back to a default when unusable, and the state of a NOTIFY, which may tell nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "server/sip/CSipDialogs.h"
#include "server/sip/SipSubscriptionLife.h"

namespace orun {
namespace {

TEST(SipSubscriptionLife, ReadsTheLifeA2xxGivesAsATable) {
  struct Case {
    const char* expires;
    std::uint32_t lifeS;
  };
  // "0" is a valid life and stays 0; 99999999999 does not fit 32 bits, so it gives the default.
  const Case cases[] = {
      {"600", 600},
      {"0", 0},
      {"", CSipDialogs::kDefaultSubscriptionS},
      {"soon", CSipDialogs::kDefaultSubscriptionS},
      {"-5", CSipDialogs::kDefaultSubscriptionS},
      {"99999999999", CSipDialogs::kDefaultSubscriptionS},
  };
  for (const Case& c : cases) EXPECT_EQ(GrantedSubscriptionS(c.expires), c.lifeS) << c.expires;
}

TEST(SipSubscriptionLife, ReadsTheLifeANotifyGivesAsATable) {
  struct Case {
    const char* state;
    bool tells;
    std::uint32_t lifeS;
  };
  const Case cases[] = {
      {"active;expires=300", true, 300},
      {"pending ; expires=60", true, 60},
      {"terminated;reason=timeout", true, 0},
      {"terminated", true, 0},
      {"active", false, 0},
      {"active;expires=-1", false, 0},
      {"active;expires=99999999999", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so a true return that leaves lifeS unset fails. After false, lifeS is
    // not checked.
    std::uint32_t lifeS = 12345;
    EXPECT_EQ(NotifiedSubscriptionS(c.state, lifeS), c.tells) << c.state;
    if (c.tells) {
      EXPECT_EQ(lifeS, c.lifeS) << c.state;
    }
  }
}

}  // namespace
}  // namespace orun
