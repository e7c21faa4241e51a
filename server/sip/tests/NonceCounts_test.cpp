/*
 * Exercises the replay memory behind digest nonces: by a table of single uses, at its capacity,
 * and under seeded random use. Each test passes the time in as seconds, so lifetimes run out
 * without any waiting.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "server/sip/CNonceCounts.h"

namespace orun {
namespace {

TEST(NonceCounts, TakesEachNonceOnlyWithAHigherCountAsATable) {
  CNonceCounts counts(300);
  struct Step {
    const char* what;
    const char* nonce;
    std::uint32_t count;
    std::uint64_t nowS;
    bool taken;
  };
  // The rows share one object, so their order matters. In the last row "a" was first used at 10
  // and 311 is 301 s later, past the life of 300. Its latest use at 14 does not extend that, or
  // count 1 would still be refused after 9.
  const Step steps[] = {
      {"a first use", "a", 1, 10, true},
      {"the same count again (a replay)", "a", 1, 11, false},
      {"the next count", "a", 2, 12, true},
      {"a lower count", "a", 1, 13, false},
      {"a count skipped ahead", "a", 9, 14, true},
      {"another nonce, count 1", "b", 1, 15, true},
      {"no count: once", "c", 0, 16, true},
      {"no count again", "c", 0, 17, false},
      {"a life after its first use: forgotten, first use again", "a", 1, 311, true},
  };
  for (const Step& step : steps) EXPECT_EQ(counts.Take(step.nonce, step.count, step.nowS), step.taken) << step.what;
}

TEST(NonceCounts, ForgetsTheOldestWhenFullAndCallsWhatCameBeforeItNoLongerRemembered) {
  CNonceCounts counts(300, 3);
  // Nothing has been forgotten yet, so even the earliest time counts as remembered.
  EXPECT_TRUE(counts.IsRemembered(1));
  EXPECT_TRUE(counts.Take("a", 1, 10));
  EXPECT_TRUE(counts.Take("b", 1, 20));
  EXPECT_TRUE(counts.Take("c", 1, 30));
  // A fourth nonce in three places pushes out "a", the one first used at 10.
  EXPECT_TRUE(counts.Take("d", 1, 40));
  EXPECT_EQ(counts.Size(), 3u);
  // "a" was forgotten: a nonce issued by its first use can no longer be told
  // used from unused, so it is not taken at all.
  EXPECT_FALSE(counts.IsRemembered(10));
  EXPECT_FALSE(counts.IsRemembered(5));
  // The boundary is exclusive: 10, the first use of the forgotten nonce, is lost, while 11 is
  // still covered.
  EXPECT_TRUE(counts.IsRemembered(11));
  EXPECT_FALSE(counts.Take("b", 1, 41)) << "still remembered";
}

// Random uses stay bounded, and a count once taken is never taken again.
TEST(NonceCounts, StaysBoundedAndNeverTakesACountTwiceUnderRandomUse) {
  constexpr unsigned kSeed = 20261217;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::mt19937 random(kSeed);
  CNonceCounts counts(300, 64);
  std::uint64_t nowS = 1000;
  for (int i = 0; i < 20000; ++i) {
    // Advances 0 or 1 s, about 10000 s over the run, so many lives of 300 s end. The 100 possible
    // nonces also exceed the 64 places, which forces evictions.
    nowS += random() % 2;
    const std::string nonce = std::to_string(random() % 100);
    const std::uint32_t count = random() % 8;
    // The repeat comes at the same second with nothing in between, so neither expiry nor eviction
    // can excuse taking it. Count 0, a use without a count, is held to this too.
    if (counts.Take(nonce, count, nowS)) {
      EXPECT_FALSE(counts.Take(nonce, count, nowS)) << nonce << " " << count;
    }
    ASSERT_LE(counts.Size(), 64u);
  }
}

}  // namespace
}  // namespace orun
