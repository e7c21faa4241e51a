#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CRegistrationSnapshots.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

constexpr int kDelayS = 5;

struct Change {
  std::string user;
  std::string contact;
  std::uint32_t seconds;
  bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.user << " " << c.contact << " " << c.seconds; }

class RegistrationSnapshots : public ::testing::Test {
 protected:
  void Bind(const std::string& user, const std::string& contact, std::uint64_t expiresAtMs) {
    bindings.Update(SipBinding{user, user + "@10.0.0.1", contact, expiresAtMs, 0});
  }
  // A snapshot at nowMs, then the change list.
  std::vector<Change> ChangesAt(std::uint64_t nowMs, bool running = true) {
    snapshots.Take(running ? &bindings : nullptr, nowMs, kDelayS);
    const SipRegistrationList& list = snapshots.Changes();
    std::vector<Change> changes;
    for (int i = 0; i < list.Count(); ++i) {
      changes.push_back({list.users[i], list.records[i].contact, list.records[i].secondsLeft});
    }
    return changes;
  }

  CRegistrationDatabase bindings;
  CRegistrationSnapshots snapshots;
};

TEST_F(RegistrationSnapshots, ReportEachComingAndGoingOnceInUserAndContactOrder) {
  // The hook hears of bindings coming and going, never of refreshes.
  int hooked = 0;
  bindings.SetChangeHook([&] { ++hooked; });
  // Added out of order: the registrar's own order must not matter.
  Bind("bob", "sip:bob@10.0.0.9:5062", 60'000);
  Bind("alice", "sip:alice@10.0.0.8:5062", 60'000);
  EXPECT_EQ(hooked, 2);
  EXPECT_EQ(ChangesAt(0), (std::vector<Change>{{"alice", "sip:alice@10.0.0.8:5062", 60},
                                               {"bob", "sip:bob@10.0.0.9:5062", 60}}));
  // A refresh of both: nothing changed.
  Bind("bob", "sip:bob@10.0.0.9:5062", 300'000);
  Bind("alice", "sip:alice@10.0.0.8:5062", 120'000);
  EXPECT_EQ(hooked, 2);
  EXPECT_TRUE(ChangesAt(30'000).empty());

  // Alice moves: the new contact at once, the old one gone once it is removed.
  Bind("alice", "sip:alice@10.0.0.7:5062", 150'000);
  EXPECT_EQ(hooked, 3);
  EXPECT_EQ(ChangesAt(31'000), (std::vector<Change>{{"alice", "sip:alice@10.0.0.7:5062", 119}}));
  // The old contact expired: shown with 0 s until the delay has passed...
  snapshots.Take(&bindings, 121'000, kDelayS);
  BuiltPayload copy = snapshots.CopySnapshot();
  ASSERT_EQ(copy.length, kSipRegistrationsHeadBytes + 3 * kSipRegistrationEntryBytes);
  const auto* block = reinterpret_cast<const SipRegistrationBlock*>(copy.bytes.get());
  EXPECT_STREQ(block->records[1].contact, "sip:alice@10.0.0.8:5062");
  EXPECT_EQ(block->records[1].secondsLeft, 0u);
  EXPECT_EQ(snapshots.Changes().Count(), 0);
  // ...then removed and reported gone, once.
  EXPECT_EQ(ChangesAt(125'000), (std::vector<Change>{{"alice", "sip:alice@10.0.0.8:5062", 0}}));
  EXPECT_EQ(bindings.Size(), 2u);
  EXPECT_TRUE(ChangesAt(126'000).empty());
  EXPECT_EQ(hooked, 3) << "what the snapshot sweeps, its own pass reports";
  // Removals that find nothing are no change.
  bindings.Remove("alice@10.0.0.1", "sip:alice@10.0.0.6:5062");
  bindings.RemoveAll("carol@10.0.0.1");
  EXPECT_EQ(hooked, 3);
  bindings.Remove("bob@10.0.0.1", "sip:bob@10.0.0.9:5062");
  bindings.RemoveAll("alice@10.0.0.1");
  EXPECT_EQ(hooked, 5);
  bindings.SetChangeHook({});
  Bind("bob", "sip:bob@10.0.0.9:5062", 300'000);
  Bind("alice", "sip:alice@10.0.0.7:5062", 150'000);
  EXPECT_EQ(hooked, 5);
  EXPECT_TRUE(ChangesAt(126'500).empty()) << "gone and back between two passes";

  // The registrar stops: every contact it had is reported gone.
  EXPECT_EQ(ChangesAt(127'000, false), (std::vector<Change>{{"alice", "sip:alice@10.0.0.7:5062", 0},
                                                            {"bob", "sip:bob@10.0.0.9:5062", 0}}));
}

TEST_F(RegistrationSnapshots, KeepTheFullUserBesideTheCutWireField) {
  const std::string user = "*abcdefghijklmnopqrst";  // 21 characters: the field holds 20
  const std::string accented = std::string(19, 'x') + "\xc3\xa9";  // byte 20 is inside the last character
  Bind(user, "sip:a@10.0.0.8", 60'000);
  Bind(accented, "sip:b@10.0.0.8", 60'000);
  snapshots.Take(&bindings, 0, kDelayS);
  const SipRegistrationList& list = snapshots.Changes();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.users[0], user);
  EXPECT_STREQ(list.records[0].user, user.substr(0, 20).c_str());
  EXPECT_EQ(list.users[1], accented);
  EXPECT_STREQ(list.records[1].user, accented.substr(0, 19).c_str());
}

// A thousand labels with devices are two thousand bindings (each device's
// and the label's own client's): all of them count; the console's copy
// lists a thousand and says once that more were left out.
TEST_F(RegistrationSnapshots, FollowEveryBindingAndShowTheConsoleAThousand) {
  test::CTraceCapture trace;
  const int bound = 2 * kMaxSipRegistrations;
  for (int i = 0; i < bound; ++i) Bind("u" + std::to_string(10000 + i), "sip:x@10.0.0.8", 60'000);
  EXPECT_EQ(ChangesAt(0).size(), static_cast<std::size_t>(bound));
  EXPECT_TRUE(ChangesAt(1'000).empty());
  for (int round = 0; round < 2; ++round) {
    BuiltPayload copy = snapshots.CopySnapshot();
    ASSERT_EQ(copy.length, kSipRegistrationsHeadBytes + kMaxSipRegistrations * kSipRegistrationEntryBytes);
    const auto* block = reinterpret_cast<const SipRegistrationBlock*>(copy.bytes.get());
    EXPECT_EQ(block->count, kMaxSipRegistrations);
    EXPECT_STREQ(block->records[kMaxSipRegistrations - 1].user, "u10999");
  }
  EXPECT_EQ(trace.Count("registrations: the rest are not listed"), 1);
  // The last one of them goes: reported, as one past the console's thousand.
  bindings.Update(SipBinding{"u11999", "u11999@10.0.0.1", "sip:x@10.0.0.8", 0, 0});
  EXPECT_EQ(ChangesAt(60'000), (std::vector<Change>{{"u11999", "sip:x@10.0.0.8", 0}}));
}

}  // namespace
}  // namespace orun
