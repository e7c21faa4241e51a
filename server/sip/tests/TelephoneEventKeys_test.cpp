// Received telephone events as key presses, and the access code they may
// have to spell before a call is let through.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "server/sip/CAccessCode.h"
#include "server/sip/CTelephoneEventReceiver.h"

namespace orun {
namespace {

using Outcome = CTelephoneEventReceiver::Outcome;

// One receiver takes all the rows in turn, so their order matters. An end (0x80 set in the second
// byte) completes a key only when the payload before it was not an end, so moving a row changes
// the outcome of its neighbours.
TEST(CTelephoneEventReceiver, CountsAnEventOnItsFirstEndPacketOnly) {
  struct Step {
    std::vector<std::uint8_t> payload;
    Outcome outcome;
  };
  const Step steps[] = {
      {{3, 0x10, 0, 160}, Outcome::Progress},
      {{3, 0x10, 1, 64}, Outcome::Progress},
      {{3, 0x90, 3, 32}, Outcome::Complete},
      {{3, 0x90, 3, 32}, Outcome::Progress},  // the end sent again
      {{3, 0x90, 3, 32}, Outcome::Progress},
      {{17, 0x10, 0, 160}, Outcome::Other},
      {{17, 0x90, 0, 160}, Outcome::Other},   // not DTMF, yet its end is remembered
      {{5, 0x90, 0, 160}, Outcome::Progress}, // so this end follows an end
      {{5, 0x10, 0, 160}, Outcome::Progress},
      {{16, 0x90, 0, 160}, Outcome::Complete},  // a flash is the last DTMF event
      {{0, 0x10, 0}, Outcome::Dropped},          // three bytes
      {{}, Outcome::Dropped},
      {{0, 0x10, 0, 160}, Outcome::Progress},
      {{0, 0x90, 0, 160, 9, 9}, Outcome::Complete},  // longer: the first event counts
  };
  CTelephoneEventReceiver receiver;
  int index = 0;
  for (const Step& s : steps) {
    TelephoneEvent event;
    EXPECT_EQ(receiver.OnPayload(s.payload.data(), static_cast<int>(s.payload.size()), &event), s.outcome)
        << "step " << index;
    // A dropped payload may be empty, and then there is no first byte to compare with.
    if (s.outcome != Outcome::Dropped) {
      EXPECT_EQ(event.event, s.payload[0]) << "step " << index;
    }
    ++index;
  }
}

TEST(CTelephoneEventReceiver, RandomPayloadsCompleteOnlyDtmfEventsAndNeverReadPastTheirLength) {
  // The seed is fixed and printed on failure, so a failing round can be run again.
  const unsigned seed = 4733;
  std::mt19937 rng(seed);
  CTelephoneEventReceiver receiver;
  for (int round = 0; round < 20000; ++round) {
    const int length = static_cast<int>(rng() % 7);
    auto* heap = new std::uint8_t[length > 0 ? length : 1];  // exactly its length: a read past shows under ASan
    // Two bytes in three fall in 0 to 19, around the highest DTMF event, 16. Those never have 0x80
    // set, so the remaining third, which takes any value, is what produces end packets.
    for (int i = 0; i < length; ++i) heap[i] = static_cast<std::uint8_t>(rng() % 3 ? rng() % 20 : rng());
    TelephoneEvent event;
    const Outcome outcome = receiver.OnPayload(heap, length, &event);
    if (length < 4) {
      ASSERT_EQ(outcome, Outcome::Dropped) << "SEED=" << seed << " round " << round;
    }
    if (outcome == Outcome::Complete) {
      ASSERT_LE(event.event, kHighestDtmfEvent) << "SEED=" << seed;
    }
    delete[] heap;
  }
}

TEST(CAccessCode, MatchesExactlyWithinItsTimesAndSpellsStarAndHash) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    const char* code;
    bool matched;
    const char* kept;
  };
  // A row matches only if its last key completes the code. At most twelve keys are kept, so the
  // thirteen-character code fails although each key is right.
  const Case cases[] = {
      {"digits", {1, 2, 3, 4}, "1234", true, "1234"},
      {"star and hash", {10, 4, 7, 11}, "*47#", true, "*47#"},
      {"A to D", {12, 15}, "AD", true, "AD"},
      {"a wrong key", {1, 2, 4}, "123", false, "124"},
      {"a wrong key is kept, nothing starts afresh", {1, 1, 2, 3}, "123", false, "1123"},
      {"a flash is no key", {1, 16, 2}, "12", true, "12"},
      {"longer than kept", std::vector<std::uint8_t>(13, 1), "1111111111111", false, "111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAccessCode code;
    code.Start(1000);
    // The first key has 15 s: started at 1000, the wait ends at 16000. The thirteen-key row ends
    // at 1000 + 13 * 4000 = 53000, which it can reach only because each key moves the deadline.
    EXPECT_EQ(code.DeadlineMs(), 16000u);
    bool matched = false;
    std::uint64_t now = 1000;
    for (const std::uint8_t key : c.keys) {
      now += 4000;  // within each key's 5 s, though 13 keys take more than 15 s
      ASSERT_FALSE(code.HasExpired(now));
      matched = code.AddKey(key, c.code, now);
    }
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(code.Keys(), c.kept);
    // A match ends the wait, while a wrong or overlong entry leaves it running until the deadline.
    EXPECT_EQ(code.IsAwaited(), !c.matched);
    if (!c.matched) {
      EXPECT_FALSE(code.HasExpired(now + 4999));
      EXPECT_TRUE(code.HasExpired(now + 5000)) << "5 s after the last key";
    }
  }
  CAccessCode silent;
  silent.Start(0);
  EXPECT_FALSE(silent.HasExpired(14999));
  EXPECT_TRUE(silent.HasExpired(15000)) << "no key within 15 s";
  silent.Stop();
  // Once stopped there is no deadline left to pass, however late the clock.
  EXPECT_FALSE(silent.HasExpired(99999));
  EXPECT_FALSE(silent.AddKey(1, "1", 0)) << "keys count only while the code is awaited";
}

}  // namespace
}  // namespace orun
