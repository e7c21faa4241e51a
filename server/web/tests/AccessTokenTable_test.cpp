// The access-token table: 25 records taken lowest first, expiry on the
// monotonic clock, levels checked against the required one, and a table that
// stays consistent while logins, checks and the expiry sweep run at once.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/web/AccessTokenText.h"
#include "server/web/CAccessTokenTable.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Hands the table a CManualClock by pointer, so a test decides when a token is due by advancing
// the clock instead of sleeping. CreateAccessToken writes the new text into its last argument and
// returns the record number; Check looks that text up against a required level, and CheckTokens
// removes what is due. The clock is declared ahead of the table in these tests because the table
// keeps using it. Removals are observed through Count and through captured trace lines.
TEST(AccessTokenText, IsSixtyFourHexCharactersAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string text = FormatAccessTokenText();
    ASSERT_EQ(text.size(), kAccessTokenChars);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    EXPECT_TRUE(seen.insert(text).second) << "repeated " << text;
  }
}

TEST(AccessTokenTable, TheTwentySixthFailsAndExpiryFreesTheLowestRecord) {
  CManualClock clock;
  CAccessTokenTable table(&clock);
  std::vector<std::string> tokens(kAccessTokenRecords);
  for (int i = 0; i < kAccessTokenRecords; ++i) {
    // The return value is the record number, so an empty table answers 0 to 24 in order. Each
    // token is one second younger than the one before, and the clock stands at 25000 ms after the
    // loop.
    EXPECT_EQ(table.CreateAccessToken(kAccessStandard, "user", tokens[static_cast<std::size_t>(i)]), i);
    clock.AdvanceMs(1000);
  }
  // Preset, so that an output cleared by the refusal can be told from one left untouched.
  std::string extra = "unchanged";
  EXPECT_EQ(table.CreateAccessToken(kAccessMaster, "late", extra), -1);
  EXPECT_TRUE(extra.empty());
  EXPECT_EQ(table.Count(), kAccessTokenRecords);

  // The first token was made 25 s ago: 575 s on it is due, the second is not.
  clock.AdvanceMs(kAccessTokenLifetimeMs - 25 * 1000);
  // The clock now stands at exactly one lifetime. Token 0, made at 0 ms, is refused at an age
  // equal to the lifetime, while token 1, made at 1000 ms, still has a second left.
  EXPECT_EQ(table.Check(tokens[0], kAccessStandard), TokenCheck::Unknown) << "expired before the sweep";
  EXPECT_EQ(table.Check(tokens[1], kAccessStandard), TokenCheck::Allowed);
  // The capture has to exist before the sweep, which writes the removal line.
  test::CAllTracesOn allTraces;
  test::CTraceCapture trace;
  table.CheckTokens();
  EXPECT_EQ(table.Count(), kAccessTokenRecords - 1);
  EXPECT_EQ(trace.Count("CBaseApiResource::CheckTokens() Removing Expired Token ... ID: 0, Display Name: user"), 1);
  EXPECT_EQ(trace.Count(tokens[0]), 0) << "a token text reached a trace";

  std::string again;
  EXPECT_EQ(table.CreateAccessToken(kAccessMaster, "again", again), 0);
  EXPECT_EQ(table.Check(again, kAccessMaster), TokenCheck::Allowed);
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Check(again, kAccessMaster), TokenCheck::Unknown);
}

TEST(AccessTokenTable, ALevelAboveTheRequiredOneIsInsufficient) {
  CManualClock clock;
  CAccessTokenTable table(&clock);
  std::string master, standard, diagnostic;
  table.CreateAccessToken(kAccessMaster, "m", master);
  table.CreateAccessToken(kAccessStandard, "s", standard);
  table.CreateAccessToken(kAccessDiagnostic, "d", diagnostic);
  struct Case {
    const std::string* token;
    std::int8_t required;
    TokenCheck expected;
  };
  const Case cases[] = {
      {&master, kAccessMaster, TokenCheck::Allowed},          {&master, kAccessDiagnostic, TokenCheck::Allowed},
      {&standard, kAccessMaster, TokenCheck::Insufficient},   {&standard, kAccessStandard, TokenCheck::Allowed},
      {&diagnostic, kAccessStandard, TokenCheck::Insufficient}, {&diagnostic, kAccessDiagnostic, TokenCheck::Allowed},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Check(*c.token, c.required), c.expected) << *c.token;
  // None of these was issued, so even the diagnostic level answers Unknown, not Insufficient.
  for (const char* wrong : {"", "0", "Bearer", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"})
    EXPECT_EQ(table.Check(wrong, kAccessDiagnostic), TokenCheck::Unknown) << wrong;
  // One character short of a real token: a matching prefix is not enough.
  EXPECT_EQ(table.Check(master.substr(0, 63), kAccessDiagnostic), TokenCheck::Unknown);
}

TEST(AccessTokenTable, DisplayNamesAreCutAtFiftyOneCharacters) {
  CManualClock clock;
  CAccessTokenTable table(&clock);
  std::string token;
  const std::string longName(60, 'x');
  table.CreateAccessToken(kAccessMaster, longName, token);
  clock.AdvanceMs(kAccessTokenLifetimeMs);
  test::CAllTracesOn allTraces;
  test::CTraceCapture trace;
  table.CheckTokens();
  // Both counts are needed: 51 characters would also be found inside an uncut name, and the search
  // for 52 rules that out.
  EXPECT_EQ(trace.Count("Display Name: " + std::string(51, 'x')), 1);
  EXPECT_EQ(trace.Count("Display Name: " + std::string(52, 'x')), 0);
}

TEST(AccessTokenTable, LoginsChecksAndExpiryRunTogether) {
  CManualClock clock;
  CAccessTokenTable table(&clock);
  std::atomic<bool> done{false};
  std::thread sweeper([&] {
    while (!done.load()) {
      // Each pass moves the clock one minute, so a token of 600 s falls due after ten passes and
      // its record returns to the racing logins.
      clock.AdvanceMs(60 * 1000);
      table.CheckTokens();
    }
  });
  std::vector<std::thread> logins;
  const int rounds = test::SanitizerRounds(400, 100);
  for (int t = 0; t < 4; ++t) {
    logins.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        std::string token;
        // A full table is a normal outcome here. The result of the check is dropped because the
        // sweeper may have expired the token in between.
        if (table.CreateAccessToken(kAccessStandard, "racer", token) >= 0)
          (void)table.Check(token, kAccessStandard);
      }
    });
  }
  // The logins are joined before the flag is set, so sweeping goes on until the last of them has
  // finished.
  for (std::thread& login : logins) login.join();
  done.store(true);
  sweeper.join();
  // With the threads gone, a whole lifetime makes each remaining token due, so a count other than
  // 0 means it drifted during the race.
  clock.AdvanceMs(kAccessTokenLifetimeMs);
  table.CheckTokens();
  EXPECT_EQ(table.Count(), 0) << "the count lost track of the records";
}

}  // namespace
}  // namespace orun
