#include <gtest/gtest.h>

#include <string>

#include "server/sip/CSipDialogs.h"

namespace orun {
namespace {

// A call from the caller (tag "a", Contact 10.0.0.1) answered by the callee
// (tag "b", Contact 10.0.0.2); requests as (method, from tag, to tag, next
// hop, ms since the answer): each admitted or not.
TEST(SipDialogs, AdmitsOnlyRequestsOfALiveDialogToTheOtherSidesHopAsATable) {
  struct Step {
    const char* what;
    const char* method;
    const char* fromTag;
    const char* toTag;
    const char* hop;
    std::uint64_t atMs;
    bool admitted;
  };
  const std::string caller = CSipDialogs::Target("10.0.0.1", 0);
  const std::string callee = CSipDialogs::Target("10.0.0.2", 5070);
  EXPECT_EQ(caller, "10.0.0.1:5060");
  EXPECT_EQ(CSipDialogs::Target("Phone.Example", 5070), "phone.example:5070");
  const Step unanswered[] = {
      {"the caller to the callee", "OPTIONS", "a", "b", "10.0.0.2:5070", 1000, true},
      {"the callee back to the caller", "INFO", "b", "a", "10.0.0.1:5060", 2000, true},
      {"the caller to another host", "OPTIONS", "a", "b", "10.9.9.9:5060", 3000, false},
      {"the caller to its own Contact", "MESSAGE", "a", "b", "10.0.0.1:5060", 3000, false},
      {"another To tag", "OPTIONS", "a", "x", "10.0.0.2:5070", 3000, false},
      {"no hop", "OPTIONS", "a", "b", "", 3000, false},
      {"no To tag", "OPTIONS", "a", "", "10.0.0.2:5070", 3000, false},
      {"never ACKed, 64*T1 on", "OPTIONS", "a", "b", "10.0.0.2:5070", CSipDialogs::kUnconfirmedLifeMs, false},
  };
  CSipDialogs dialogs;
  dialogs.NoteAnswer("c1", "a", "b", {caller, false}, {callee, false}, false, true, 0, 0);
  for (const Step& s : unanswered) {
    const std::string& source = std::string(s.fromTag) == "a" ? caller : callee;
    EXPECT_EQ(dialogs.Admit(s.method, "c1", s.fromTag, s.toTag, source, s.hop, s.atMs) != nullptr, s.admitted)
        << s.what;
  }
  EXPECT_EQ(dialogs.Size(), 0u) << "a dialog past its life is forgotten";

  const Step confirmed[] = {
      {"the ACK", "ACK", "a", "b", "10.0.0.2:5070", 1000, true},
      {"an hour on", "INFO", "b", "a", "10.0.0.1:5060", 3'600'000, true},
      {"the BYE", "BYE", "b", "a", "10.0.0.1:5060", 3'600'001, true},
      {"the BYE again", "BYE", "b", "a", "10.0.0.1:5060", 3'601'000, true},
      {"64*T1 after the BYE", "INFO", "a", "b", "10.0.0.2:5070", 3'600'001 + CSipDialogs::kUnconfirmedLifeMs, false},
  };
  dialogs.NoteAnswer("c2", "a", "b", {caller, false}, {callee, false}, false, true, 0, 0);
  for (const Step& s : confirmed) {
    const std::string& source = std::string(s.fromTag) == "a" ? caller : callee;
    EXPECT_EQ(dialogs.Admit(s.method, "c2", s.fromTag, s.toTag, source, s.hop, s.atMs) != nullptr, s.admitted)
        << s.what;
  }
}

TEST(SipDialogs, KeepsTheRouteSetAndFollowsContactsOnlyWhereNoProxyIsTheHop) {
  CSipDialogs dialogs;
  // An early dialog, then its 2xx with another Contact.
  dialogs.NoteAnswer("c", "a", "b", {"10.0.0.1:5060", false}, {"10.0.0.2:5060", false}, true, true, 0, 0);
  EXPECT_NE(dialogs.Admit("PRACK", "c", "a", "b", "10.0.0.1:5060", "10.0.0.2:5060", 100'000), nullptr)
      << "rings as long as Timer C";
  dialogs.NoteAnswer("c", "a", "b", {"10.0.0.1:5060", false}, {"10.0.0.3:5060", false}, false, true, 0, 100'000);
  EXPECT_EQ(dialogs.Admit("ACK", "c", "a", "b", "10.0.0.1:5060", "10.0.0.2:5060", 100'001), nullptr);
  EXPECT_NE(dialogs.Admit("ACK", "c", "a", "b", "10.0.0.1:5060", "10.0.0.3:5060", 100'001), nullptr);
  dialogs.NoteAnswer("c", "a", "b", {"10.0.0.1:5060", false}, {"10.9.9.9:5060", false}, false, true, 0, 100'002);
  EXPECT_EQ(dialogs.Admit("INFO", "c", "a", "b", "10.0.0.1:5060", "10.9.9.9:5060", 100'003), nullptr)
      << "a late answer changes nothing";

  // A re-INVITE from the caller moves both Contacts.
  dialogs.Refresh("c", "a", "b", "10.0.0.1:5060", "10.0.0.4:5060", "10.0.0.5:5060", 200'000);
  EXPECT_NE(dialogs.Admit("INFO", "c", "b", "a", "10.0.0.5:5060", "10.0.0.4:5060", 200'001), nullptr);
  EXPECT_NE(dialogs.Admit("INFO", "c", "a", "b", "10.0.0.4:5060", "10.0.0.5:5060", 200'002), nullptr);

  // The callee behind a proxy: requests go to the proxy whatever Contact it gives.
  dialogs.NoteAnswer("p", "a", "b", {"10.0.0.1:5060", false, "10.0.0.1:5060"},
                     {"proxy.example:5060", true, "10.0.0.7:5060"}, false, true, 0, 0);
  dialogs.Refresh("p", "b", "a", "10.0.0.7:5060", "10.9.9.9:5060", "", 1);
  EXPECT_NE(dialogs.Admit("ACK", "p", "a", "b", "10.0.0.1:5060", "proxy.example:5060", 2), nullptr);
  EXPECT_EQ(dialogs.Admit("INFO", "p", "a", "b", "10.0.0.1:5060", "10.9.9.9:5060", 3), nullptr);
}

// A request comes only from the side its From tag names: from where that
// side's dialog-making message came or its hop, or another port of that
// host (a NAT, a TCP connection) unless the other side shares the host.
// The caller ("a", from 203.0.113.1) named a third host in its Contact;
// requests as (from tag, source, next hop).
TEST(SipDialogs, AdmitsARequestOnlyFromTheSideItsFromTagNamesAsATable) {
  struct Step {
    const char* what;
    const char* fromTag;
    const char* source;
    bool admitted;
  };
  const CSipDialogs::Side caller{"10.0.0.9:5060", false, "203.0.113.1:5060"};
  const CSipDialogs::Side callee{"10.0.0.2:5070", false, "10.0.0.2:5070"};
  const Step steps[] = {
      {"the caller from where its INVITE came", "a", "203.0.113.1:5060", true},
      {"the caller from another port of its NAT", "a", "203.0.113.1:40000", true},
      {"the callee from its Contact", "b", "10.0.0.2:5070", true},
      {"the callee over another TCP connection", "b", "10.0.0.2:41000", true},
      {"the caller posing as the callee", "b", "203.0.113.1:5060", false},
      {"the caller posing from another port", "b", "203.0.113.1:40000", false},
      {"a third host posing as the callee", "b", "10.0.0.3:5070", false},
      {"the callee posing as the caller", "a", "10.0.0.2:5070", false},
      {"no source", "b", "", false},
  };
  CSipDialogs dialogs;
  dialogs.NoteAnswer("c", "a", "b", caller, callee, false, true, 0, 0);
  for (const Step& s : steps) {
    const bool fromCaller = std::string(s.fromTag) == "a";
    EXPECT_EQ(dialogs.Admit("INFO", "c", s.fromTag, fromCaller ? "b" : "a", s.source,
                            fromCaller ? callee.hop : caller.hop, 1) != nullptr,
              s.admitted)
        << s.what;
  }

  // Two phones behind one NAT: only the very address tells them apart.
  const CSipDialogs::Side first{"192.168.1.10:5060", false, "198.51.100.1:5060"};
  const CSipDialogs::Side second{"192.168.1.11:5060", false, "198.51.100.1:5062"};
  dialogs.NoteAnswer("n", "a", "b", first, second, false, true, 0, 0);
  EXPECT_NE(dialogs.Admit("INFO", "n", "b", "a", "198.51.100.1:5062", first.hop, 1), nullptr);
  EXPECT_EQ(dialogs.Admit("INFO", "n", "b", "a", "198.51.100.1:5060", first.hop, 1), nullptr);
  EXPECT_EQ(dialogs.Admit("INFO", "n", "b", "a", "198.51.100.1:40000", first.hop, 1), nullptr);

  // A re-INVITE with the tags swapped moves neither Contact; the caller's
  // own moves its own.
  dialogs.Refresh("c", "b", "a", "203.0.113.1:5060", "10.0.0.8:5060", "10.0.0.7:5060", 2);
  EXPECT_NE(dialogs.Admit("INFO", "c", "a", "b", "203.0.113.1:5060", callee.hop, 3), nullptr);
  EXPECT_NE(dialogs.Admit("INFO", "c", "b", "a", "10.0.0.2:5070", caller.hop, 3), nullptr);
  dialogs.Refresh("c", "a", "b", "203.0.113.1:5060", "10.0.0.8:5060", "", 4);
  EXPECT_NE(dialogs.Admit("INFO", "c", "b", "a", "10.0.0.2:5070", "10.0.0.8:5060", 5), nullptr);
}

TEST(SipDialogs, MakesRoomFromDialogsNotConfirmedBeforeConfirmedOnes) {
  CSipDialogs dialogs;
  const CSipDialogs::Side caller{"10.0.0.1:5060", false};
  const CSipDialogs::Side callee{"10.0.0.2:5060", false};
  dialogs.NoteAnswer("confirmed", "a", "b", caller, callee, false, true, 0, 0);
  ASSERT_NE(dialogs.Admit("ACK", "confirmed", "a", "b", caller.hop, callee.hop, 1), nullptr);
  for (std::size_t i = 1; i <= CSipDialogs::kMaxDialogs; ++i) {
    dialogs.NoteAnswer("early" + std::to_string(i), "a", "b", caller, callee, true, true, 0, 10 + i);
  }
  EXPECT_EQ(dialogs.Size(), CSipDialogs::kMaxDialogs);
  EXPECT_NE(dialogs.Admit("INFO", "confirmed", "b", "a", callee.hop, caller.hop, 100'000), nullptr);
  EXPECT_EQ(dialogs.Admit("INFO", "early1", "a", "b", caller.hop, callee.hop, 100'000), nullptr)
      << "the oldest early one made room";
  EXPECT_NE(dialogs.Admit("INFO", "early2", "a", "b", caller.hop, callee.hop, 100'000), nullptr);
}

// A subscription ends by NOTIFY or expiry, never by BYE: it lives for its
// 2xx's Expires and 64*T1 more, and each renewal (a NOTIFY's or in-dialog
// SUBSCRIBE's 2xx) gives it a new life, a day at most. The notifier's
// NOTIFYs (tag "b" to the subscriber's Contact) as (renewal before it, -1:
// none; ms since the 2xx): each admitted or not.
TEST(SipDialogs, KeepsASubscriptionForTheLifeItsAnswersGiveAsATable) {
  struct Step {
    const char* what;
    std::int64_t renewS;
    std::uint64_t atMs;
    bool admitted;
  };
  constexpr std::uint64_t kGrace = CSipDialogs::kUnconfirmedLifeMs;
  constexpr std::uint64_t kDayMs = CSipDialogs::kMaxSubscriptionS * 1000ull;
  constexpr std::uint64_t kRenewedAt = 600'000 + kGrace - 1;
  constexpr std::uint64_t kCappedAt = kRenewedAt + 600'000 + kGrace - 1;
  constexpr std::uint64_t kEndedAt = kCappedAt + kDayMs + kGrace - 1;
  const Step steps[] = {
      {"within its Expires", -1, 600'000, true},
      {"64*T1 on, for the last NOTIFY", -1, kRenewedAt, true},
      {"renewed for 600 s", 600, kRenewedAt, true},
      {"within the new life", -1, kCappedAt, true},
      {"renewed for longer than a day", 4'000'000'000, kCappedAt, true},
      {"a day on", -1, kEndedAt, true},
      {"terminated", 0, kEndedAt, true},
      {"64*T1 after the end", -1, kEndedAt + kGrace, false},
  };
  const CSipDialogs::Side subscriber{"10.0.0.1:5060", false};
  const CSipDialogs::Side notifier{"10.0.0.2:5060", false};
  CSipDialogs dialogs;
  dialogs.NoteAnswer("s", "a", "b", subscriber, notifier, false, false, 600, 0);
  for (const Step& s : steps) {
    if (s.renewS >= 0) dialogs.Renew("s", "b", "a", static_cast<std::uint32_t>(s.renewS), s.atMs);
    EXPECT_EQ(dialogs.Admit("NOTIFY", "s", "b", "a", notifier.hop, subscriber.hop, s.atMs) != nullptr, s.admitted)
        << s.what;
  }
  EXPECT_EQ(dialogs.Size(), 0u) << "an ended subscription is forgotten";

  // A REFER's NOTIFY inside a call leaves the call to its BYE.
  dialogs.NoteAnswer("call", "a", "b", subscriber, notifier, false, true, 0, 0);
  ASSERT_NE(dialogs.Admit("ACK", "call", "a", "b", subscriber.hop, notifier.hop, 1), nullptr);
  dialogs.Renew("call", "b", "a", 0, 2);
  EXPECT_NE(dialogs.Admit("BYE", "call", "b", "a", notifier.hop, subscriber.hop, 3'600'000), nullptr);
}

// The table full of other calls' dialogs of one stage; a new call's
// answer: whether it is noted and whether the least recently used of the
// others is kept. An early dialog never ends an answered or confirmed one.
TEST(SipDialogs, MakesRoomForAnEarlyDialogOnlyFromEarlyOnesAsATable) {
  enum class Fill { Early, Answered, Confirmed, Subscribed };
  struct Case {
    const char* what;
    Fill fill;
    bool newEarly;
    bool newNoted;
    bool oldestKept;
  };
  const Case cases[] = {
      {"ringing for ringing", Fill::Early, true, true, false},
      {"ringing for answered", Fill::Answered, true, false, true},
      {"ringing for confirmed", Fill::Confirmed, true, false, true},
      {"ringing for subscriptions", Fill::Subscribed, true, false, true},
      {"answered for ringing", Fill::Early, false, true, false},
      {"answered for confirmed", Fill::Confirmed, false, true, false},
  };
  const CSipDialogs::Side caller{"10.0.0.1:5060", false};
  const CSipDialogs::Side callee{"10.0.0.2:5060", false};
  for (const Case& c : cases) {
    CSipDialogs dialogs;
    for (std::size_t i = 0; i < CSipDialogs::kMaxDialogs; ++i) {
      const std::string callId = "old" + std::to_string(i);
      dialogs.NoteAnswer(callId, "a", "b", caller, callee, c.fill == Fill::Early, c.fill != Fill::Subscribed, 3600,
                         i);
      if (c.fill == Fill::Confirmed) dialogs.Admit("ACK", callId, "a", "b", caller.hop, callee.hop, i);
    }
    ASSERT_EQ(dialogs.Size(), CSipDialogs::kMaxDialogs) << c.what;
    dialogs.NoteAnswer("new", "a", "b", caller, callee, c.newEarly, true, 0, 5000);
    EXPECT_EQ(dialogs.Size(), CSipDialogs::kMaxDialogs) << c.what;
    EXPECT_EQ(dialogs.Admit("INFO", "new", "a", "b", caller.hop, callee.hop, 5001) != nullptr, c.newNoted)
        << c.what;
    EXPECT_EQ(dialogs.Admit("INFO", "old0", "a", "b", caller.hop, callee.hop, 5001) != nullptr, c.oldestKept)
        << c.what;
  }
}

// One callee's provisional answers with ever new To tags make at most
// kMaxEarlyDialogsPerCall early dialogs of that call; its 2xx, another
// call's ringing still count.
TEST(SipDialogs, BoundsTheEarlyDialogsOfOneCall) {
  const CSipDialogs::Side caller{"10.0.0.1:5060", false};
  const CSipDialogs::Side callee{"10.0.0.2:5060", false};
  CSipDialogs dialogs;
  const auto tag = [](std::size_t i) { return "t" + std::to_string(i); };
  for (std::size_t i = 0; i <= CSipDialogs::kMaxEarlyDialogsPerCall; ++i) {
    dialogs.NoteAnswer("c", "a", tag(i), caller, callee, true, true, 0, i);
  }
  for (std::size_t i = 0; i <= CSipDialogs::kMaxEarlyDialogsPerCall; ++i) {
    EXPECT_EQ(dialogs.Admit("PRACK", "c", "a", tag(i), caller.hop, callee.hop, 100) != nullptr,
              i < CSipDialogs::kMaxEarlyDialogsPerCall)
        << i;
  }
  const std::string last = tag(CSipDialogs::kMaxEarlyDialogsPerCall);
  dialogs.NoteAnswer("c", "a", last, caller, callee, false, true, 0, 200);
  EXPECT_NE(dialogs.Admit("ACK", "c", "a", last, caller.hop, callee.hop, 201), nullptr) << "the answer is noted";
  dialogs.NoteAnswer("d", "a", "b", caller, callee, true, true, 0, 300);
  EXPECT_NE(dialogs.Admit("PRACK", "d", "a", "b", caller.hop, callee.hop, 301), nullptr) << "another call rings";
}

}  // namespace
}  // namespace orun
